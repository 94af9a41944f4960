/*
 * Writes and renames files so that a crash leaves either the old or the new content, and picks
 * free names for copies of damaged files. On POSIX, writePrivateFile() fills a temporary file
 * beside the target, syncs it, renames it over the target and then syncs the folder, in that
 * order. On Windows, QSaveFile does the temporary-file work. Failures come back as false with an
 * optional message, except in syncDirectory(), which reports nothing.
 */
#include "platform/file_ops.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QSaveFile>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileOps {

#ifdef Q_OS_WIN

// Two stages: flush() empties Qt's own buffer into the system, then FlushFileBuffers() pushes the
// system's cache to the device. The file must be open.
bool flushToDisk(QFileDevice &file)
{
    if (!file.flush())
        return false;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    const std::wstring src = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring dst = QDir::toNativeSeparators(to).toStdWString();
    // Replaces an existing target, and returns only once the move has been flushed to disk.
    if (MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (error)
        *error = QStringLiteral("cannot rename %1 to %2 (error %3)").arg(from, to).arg(GetLastError());
    return false;
}

void syncDirectory(const QString &)
{
}

bool writePrivateFile(const QString &path, const QByteArray &data, QString *error)
{
    // The application-data folder of a Windows profile is already closed to other users.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Data goes to a temporary file that replaces the target only in commit(). If an earlier step
    // fails, the old file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

#else

namespace {
QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

bool flushToDisk(QFileDevice &file)
{
    // fsync() sees only what the system already has, so Qt's buffer must be emptied first.
    if (!file.flush())
        return false;
    int rc;
    do {
        rc = ::fsync(file.handle());
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, errnoText(errno));
    return false;
}

// Makes a rename inside the folder durable, since the directory entry is stored apart from the
// file's data. It is best effort: a folder that cannot be opened is skipped silently.
void syncDirectory(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool writePrivateFile(const QString &path, const QByteArray &data, QString *error)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // Stays in the target's folder because rename() cannot cross file systems. The number is
    // padded to eight hex digits, so 42 gives ".tmp-0000002a".
    const QString temp = path + QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray tempName = QFile::encodeName(temp);
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, what);
        ::unlink(tempName.constData());
        return false;
    };
    // Created with 0600 so that no other user can read it at any moment.
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // Does not use fail(), which would unlink the name: with O_EXCL the open also fails when that
    // file already exists, and then it belongs to someone else.
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, errnoText(errno));
        return false;
    }
    qsizetype done = 0;
    // write() may accept only part of the data. Of 10000 bytes it may take 4096, and the next
    // round continues at that offset with 5904 left.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, as the loop could otherwise spin without progress.
        if (n <= 0) {
            const int code = errno;
            ::close(fd);
            return fail(errnoText(code));
        }
        done += n;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR); // the umask can only narrow it, but be explicit
    // Must succeed before the rename. Otherwise a crash could leave the new name pointing at
    // incomplete data.
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(errnoText(code));
    }
    ::close(fd);
    if (::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(errnoText(errno));
    syncDirectory(info.absolutePath());
    return true;
}

#endif

// Only computes a name and creates nothing, so the name is not reserved for the caller.
QString damagedCopyName(const QString &base, const QStringList &extensions)
{
    const QString stem = base + QStringLiteral(".damaged-") + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A name is taken as soon as it exists with one of the extensions, so a group of files can
    // share one free name. An empty list makes the first candidate win.
    const auto taken = [&](const QString &name) {
        for (const QString &extension : extensions)
            if (QFileInfo::exists(name + extension))
                return true;
        return false;
    };
    QString name = stem;
    // Copies within the same second get a counter from 2 on: the plain stem, then "-2", then "-3".
    for (int n = 2; taken(name); ++n)
        name = stem + QStringLiteral("-%1").arg(n);
    return name;
}

} // namespace FileOps
