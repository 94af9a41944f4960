#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Text values under text keys. "accessToken" and "refreshToken" live in the
// platform's credential store (platform/credential_store.h); every other key in the
// preferences file: the "flutter."-prefixed members of "shared_preferences.json" in
// the app-data folder, beside which members of other programs are kept as they are.
// Values are held in memory after the first use: a get right after a set sees the
// new value. The file is loaded at the first call; a load that fails is tried again
// at the next call, and changes made meanwhile are kept and written then. A change is
// written to the file (whole, synced to disk) on a worker thread: the caller does not
// wait for the disk, and the application waits for the last write when it ends.
class LocalSave
{
public:
    static std::optional<QString> get(const QString &key);
    static void set(const QString &key, const QString &value);
    static void remove(const QString &key);
    static QStringList keys();

    // Date-time text form "yyyy-MM-dd HH:mm:ss.zzz" (plus three microsecond digits when not zero);
    // readers accept " " or "T" between date and time.
    static QString dateTimeText(const QDateTime &local);
    static std::optional<QDateTime> parseDateTime(const QString &text);

    // The preferences file in force.
    static QString preferencesPath();
    // Waits until the changes made so far are in the file.
    static void flush();

    // Tests: forget everything held in memory so the next use reads the files again.
    static void resetForTests();
};
