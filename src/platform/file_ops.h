#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// The name under which a damaged file or folder `base` is kept aside: `base` +
// ".damaged-<yyyyMMdd-HHmmss>" (the clock's now), with "-2", "-3", ... added until no
// file of that name with any of `extensions` exists. Without the extension.
QString damagedCopyName(const QString &base, const QStringList &extensions = {QString()});

} // namespace FileOps
