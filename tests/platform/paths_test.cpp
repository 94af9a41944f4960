/*
 * Runs the folder handling on real files in the account's own Documents, config and data
 * locations, and once on a root that cannot hold folders. The root set through Paths outlives a
 * test, so each test puts it back to the default before relying on the standard locations. Files
 * are planted and read back through the two helpers, which compare whole contents and so show
 * which of two files with one name survived.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The assertion needs a void function and leaves only this helper, so a caller goes on after a
// failed open. The file is closed on return, so its bytes can be read back at once.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(Paths, OursIsOneVelmoraFolderInDocuments)
{
    Paths::setRoot({});
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(Paths::documents(), QDir(docs).filePath(QStringLiteral("Velmora")));
    EXPECT_TRUE(QDir(Paths::documents()).exists());
}

TEST(Paths, EarlierFoldersMoveIntoTodaysWithoutOverwriting)
{
    Paths::setRoot({});
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Stops before anything is written if the locations lie outside the home folder.
    ASSERT_TRUE(config.startsWith(QDir::homePath()) && data.startsWith(QDir::homePath()));

    write(config + QStringLiteral("/Velmora/settings.json"), "{\"old\": 1}");
    write(data + QStringLiteral("/Velmora/shared_preferences.json"), "prefs");
    // The same name stands in both places, so the move has to choose, and today's file must win.
    write(data + QStringLiteral("/analytics_events.jsonl"), "today's");
    write(data + QStringLiteral("/Velmora/analytics_events.jsonl"), "earlier");
    write(docs + QStringLiteral("/velmora_db.hive"), "box");
    write(docs + QStringLiteral("/center_5012.sqlite"), "centre");
    write(docs + QStringLiteral("/fmtc/mapStore/tile"), "tile");
    write(docs + QStringLiteral("/letter.txt"), "the user's own");

    // An empty result means no trouble to report; the name already taken above does not count as
    // trouble.
    EXPECT_TRUE(Paths::moveEarlierFolders().isEmpty());

    EXPECT_EQ(read(config + QStringLiteral("/settings.json")), "{\"old\": 1}");
    EXPECT_FALSE(QDir(config + QStringLiteral("/Velmora")).exists());
    EXPECT_EQ(read(data + QStringLiteral("/shared_preferences.json")), "prefs");
    EXPECT_EQ(read(data + QStringLiteral("/analytics_events.jsonl")), "today's") << "never overwritten";
    const QString ours = docs + QStringLiteral("/Velmora");
    EXPECT_EQ(read(ours + QStringLiteral("/velmora_db.hive")), "box");
    EXPECT_EQ(read(ours + QStringLiteral("/center_5012.sqlite")), "centre");
    EXPECT_EQ(read(ours + QStringLiteral("/fmtc/mapStore/tile")), "tile");
    EXPECT_EQ(read(docs + QStringLiteral("/letter.txt")), "the user's own");
    EXPECT_FALSE(QFile::exists(ours + QStringLiteral("/letter.txt")));

    // Once today's box exists, loose files are never taken again.
    write(docs + QStringLiteral("/velmora_db.hive"), "someone else's");
    Paths::moveEarlierFolders();
    EXPECT_EQ(read(ours + QStringLiteral("/velmora_db.hive")), "box");
    EXPECT_EQ(read(docs + QStringLiteral("/velmora_db.hive")), "someone else's");
    // A box left here would keep the next run of this test from taking the loose files.
    QDir(ours).removeRecursively();
    QFile::remove(docs + QStringLiteral("/velmora_db.hive"));
    QFile::remove(docs + QStringLiteral("/letter.txt"));
}

TEST(Paths, AFolderThatCannotBeMadeIsNamed)
{
    // A file where the folder should be: even a privileged user cannot make it.
    QTemporaryDir root;
    write(root.filePath(QStringLiteral("blocked")), "a file");
    Paths::setRoot(root.filePath(QStringLiteral("blocked")));
    const auto problem = Paths::firstUnwritableFolder();
    // The root is put back before the assertions, since a failing ASSERT would leave later tests
    // with a root inside a deleted temporary folder.
    Paths::setRoot({});
    ASSERT_TRUE(problem.has_value());
    // Only the start is compared, as the folder named may be the blocked one or one below it.
    EXPECT_TRUE(problem->path.startsWith(root.filePath(QStringLiteral("blocked")))) << problem->path.toStdString();
    EXPECT_FALSE(problem->detail.isEmpty());

    EXPECT_FALSE(Paths::firstUnwritableFolder().has_value());
}
