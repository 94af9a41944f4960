/*
 * Takes and releases an exclusive operating-system lock, with one implementation for Windows and
 * one for POSIX. In both, tryLock() opens the file, asks for the lock without waiting and stores
 * the handle only on success, so m_handle alone records whether the lock is held. unlock()
 * releases the lock and closes the file but leaves the file on disk.
 */
#include "platform/file_lock.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
const FileLock::Handle FileLock::invalidHandle = INVALID_HANDLE_VALUE;
#else
const FileLock::Handle FileLock::invalidHandle = -1;
#endif

FileLock::~FileLock()
{
    unlock();
}

#ifdef Q_OS_WIN

bool FileLock::tryLock(const QString &path, QString *error, bool *heldElsewhere)
{
    // A lock this object already holds is given up first, even if the new attempt then fails.
    unlock();
    if (heldElsewhere)
        *heldElsewhere = false;
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // Sharing read and write lets a second opener get past this call, so a conflict shows up at
    // LockFileEx, where it can be told from other errors.
    HANDLE h = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = QStringLiteral("cannot open %1 (error %2)").arg(path).arg(GetLastError());
        return false;
    }
    OVERLAPPED overlapped = {};
    // Locks from offset 0, given by the zeroed OVERLAPPED, over the largest possible length.
    // unlock() has to name the same range.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &overlapped)) {
        // Saved before CloseHandle(), which may overwrite the last error.
        const DWORD code = GetLastError();
        CloseHandle(h);
        if (heldElsewhere)
            *heldElsewhere = code == ERROR_LOCK_VIOLATION;
        if (error) {
            *error = code == ERROR_LOCK_VIOLATION ? QStringLiteral("%1 is locked by another process").arg(path)
                                                  : QStringLiteral("cannot lock %1 (error %2)").arg(path).arg(code);
        }
        return false;
    }
    m_handle = h;
    return true;
}

void FileLock::unlock()
{
    if (m_handle == invalidHandle)
        return;
    OVERLAPPED overlapped = {};
    UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &overlapped);
    CloseHandle(m_handle);
    m_handle = invalidHandle;
}

#else

bool FileLock::tryLock(const QString &path, QString *error, bool *heldElsewhere)
{
    unlock();
    if (heldElsewhere)
        *heldElsewhere = false;
    const QByteArray native = QFile::encodeName(path);
    // Without O_CLOEXEC a program started from this process would inherit the descriptor and could
    // keep the lock alive after this process dies.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    int rc;
    do {
        // A signal can interrupt the call, which is then repeated. A lock held elsewhere gives
        // EWOULDBLOCK at once and ends the loop.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Kept because close() may change errno, and both the flag and the message below depend on
        // it.
        const int code = errno;
        ::close(fd);
        if (heldElsewhere)
            *heldElsewhere = code == EWOULDBLOCK;
        if (error) {
            *error = code == EWOULDBLOCK ? QStringLiteral("%1 is locked by another process").arg(path)
                                         : QStringLiteral("cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
        }
        return false;
    }
    m_handle = fd;
    return true;
}

void FileLock::unlock()
{
    // Makes repeated calls harmless, including the one from the destructor after an explicit
    // unlock().
    if (m_handle == invalidHandle)
        return;
    ::flock(m_handle, LOCK_UN);
    ::close(m_handle);
    m_handle = invalidHandle;
}

#endif
