#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// File operations whose durability Qt does not promise.
namespace FileOps {

// Pushes what was written to `file` through the operating system's cache to the disk.
bool flushToDisk(QFileDevice &file);

// Renames `from` over `to` in one step, replacing `to` when it exists.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);

// Makes a rename inside `dir` durable (POSIX; nothing to do on Windows).
void syncDirectory(const QString &dir);

// Writes `data` to `path` so that only the current user can read it (mode 0600 on
// POSIX, from creation on): a temporary file in the same folder, flushed, then
// renamed over `path`. The folder is created when missing.
bool writePrivateFile(const QString &path, const QByteArray &data, QString *error = nullptr);

} // namespace FileOps
