#pragma once

#include <QString>

// An exclusive lock on a file, taken without waiting and held until unlock() or
// destruction. It is the operating system's own lock (flock on POSIX, LockFileEx
// on Windows), so it is released when the process dies and two openings of the
// same file conflict even inside one process.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Creates the file when missing. False (and the reason in `error`) when
    // another holder has it or the file cannot be opened; `heldElsewhere` tells
    // the first case from the others.
    bool tryLock(const QString &path, QString *error = nullptr, bool *heldElsewhere = nullptr);
    void unlock();
    bool isLocked() const { return m_handle != invalidHandle; }

private:
#ifdef Q_OS_WIN
    using Handle = void *;
#else
    using Handle = int;
#endif
    static const Handle invalidHandle;
    Handle m_handle = invalidHandle;
};
