// What the look at a tile store's file finds, without the engine around it: what stands at
// each of its names, what SQLite says about it, and whether the page check read the file
// that was inspected.
#include "platform/tile_store_inspection.h"
#include "support/hive_bytes.h"
#include "support/tile_store_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>
#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

using namespace tile_store_files;
using TileStoreInspection::Finding;

namespace {

class TileStoreInspectionTest : public ::testing::Test
{
protected:
    QString file() const { return dir.path() + QStringLiteral("/tiles.sqlite"); }
    // `bytes` alone where the store's file goes (none: no file).
    void place(const QByteArray &bytes)
    {
        for (const char *suffix : TileStoreInspection::fileSuffixes) {
            const QString name = file() + QLatin1String(suffix);
            QFile::remove(name);
            QDir(name).removeRecursively();
        }
        if (!bytes.isNull()) {
            ASSERT_TRUE(hive_bytes::writeFile(file(), bytes));
        }
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(TileStoreInspectionTest, TellsAStoreToMakeFromOneToReadFromOneToSetAside)
{
    const struct {
        const char *what;
        QByteArray file;
        Finding::Kind kind;
        bool hasTiles;
    } cases[] = {
        {"no file", QByteArray(), Finding::Missing, false},
        {"an empty file", QByteArray(""), Finding::Missing, false},
        {"a store as the engine makes it", sqliteFile(dir.path(), goodStore), Finding::Sound, true},
        {"an SQLite file without a table yet", sqliteFile(dir.path(), "PRAGMA user_version = 1;"), Finding::Sound, false},
        {"a trigger beside the tiles",
         sqliteFile(dir.path(), "CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL);"
                                "CREATE TRIGGER t AFTER INSERT ON tiles BEGIN DELETE FROM tiles; END;"),
         Finding::Damaged, false},
        {"no SQLite file", QByteArray("not a store").repeated(100), Finding::Damaged, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        place(c.file);
        const TileStoreInspection::Inspection found = TileStoreInspection::inspect(file());
        EXPECT_EQ(found.finding.kind, c.kind) << found.finding.why.toStdString();
        EXPECT_EQ(found.hasTiles, c.hasTiles);
        EXPECT_EQ(bool(found.reader), c.kind == Finding::Sound) << "a connection only to a store found sound";
        EXPECT_EQ(hive_bytes::readFile(file()), c.file);
    }
}

#ifdef Q_OS_LINUX
// A link at any of the four names is not ours (set aside, never followed); anything else but
// a regular file is never opened at all.
TEST_F(TileStoreInspectionTest, WhatStandsAtEachOfTheStoresNamesIsLookedAtBeforeAnyOpen)
{
    const QByteArray good = sqliteFile(dir.path(), goodStore);
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere.sqlite");
    ASSERT_TRUE(hive_bytes::writeFile(elsewhere, good));
    enum Kind { Link, Fifo, Folder };
    for (const char *suffix : TileStoreInspection::fileSuffixes) {
        for (const Kind kind : {Link, Fifo, Folder}) {
            SCOPED_TRACE(std::string("tiles.sqlite") + suffix + " as " + (kind == Link ? "a link" : kind == Fifo ? "a FIFO" : "a folder"));
            const bool theFile = *suffix == '\0';
            place(theFile ? QByteArray() : good);
            const QString name = file() + QLatin1String(suffix);
            switch (kind) {
            case Link:
                ASSERT_TRUE(QFile::link(elsewhere, name));
                break;
            case Fifo:
                ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
                break;
            case Folder:
                ASSERT_TRUE(QDir().mkpath(name));
                break;
            }
            const TileStoreInspection::Inspection found = TileStoreInspection::inspect(file());
            EXPECT_EQ(found.finding.kind, kind == Link ? Finding::Damaged : Finding::NotRegular);
            EXPECT_TRUE(found.finding.why.contains(QStringLiteral("tiles.sqlite") + QLatin1String(suffix)))
                << found.finding.why.toStdString();
            EXPECT_FALSE(found.reader);
            EXPECT_EQ(hive_bytes::readFile(elsewhere), good);
        }
    }
}
#endif

// SQLite's answers are told apart: damage, a crash's journal only a writable connection can
// roll back, and what says nothing about the file (a lock held by another program).
TEST_F(TileStoreInspectionTest, ALockOrACrashsJournalIsNoDamage)
{
    const QByteArray good = sqliteFile(dir.path(), goodStore);
    const CrashImage crash = crashedMidWrite(dir.path());
    QByteArray pagesAhead = crash.file; // the header counts pages the file does not have yet
    qToBigEndian<quint32>(quint32(crash.file.size() / 4096 * 2), pagesAhead.data() + 28);
    const struct {
        const char *what;
        QByteArray file;
        QByteArray journal; // none: no journal
        bool locked;
        Finding::Kind kind;
    } cases[] = {
        {"locked by another program", good, {}, true, Finding::Unusable},
        {"a crash's journal", crash.file, crash.journal, false, Finding::HotJournal},
        // The header is judged only after the journal is rolled back...
        {"a crash's journal and a header ahead of the file", pagesAhead, crash.journal, false, Finding::HotJournal},
        // ...unless SQLite finds the journal no crash's.
        {"a header ahead of the file and a journal of zeros", pagesAhead, QByteArray(4096, '\0'), false, Finding::Damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        place(c.file);
        if (!c.journal.isNull()) {
            ASSERT_TRUE(hive_bytes::writeFile(file() + QStringLiteral("-journal"), c.journal));
        }
        sqlite3 *holder = nullptr;
        if (c.locked) {
            ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &holder), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const TileStoreInspection::Inspection found = TileStoreInspection::inspect(file());
        sqlite3_close(holder);
        EXPECT_EQ(found.finding.kind, c.kind) << found.finding.why.toStdString();
        EXPECT_FALSE(found.reader);
        EXPECT_EQ(hive_bytes::readFile(file()), c.file);
    }
}

// The page check reads the file that was inspected, or says that another one is there now.
TEST_F(TileStoreInspectionTest, ThePageCheckIsOfTheFileInspected)
{
    const QByteArray good = sqliteFile(dir.path(), goodStore);
    const QByteArray other = sqliteFile(dir.path(), goodStore);
    place(good);
    const TileStoreInspection::Inspection found = TileStoreInspection::inspect(file());
    ASSERT_EQ(found.finding.kind, Finding::Sound);
    ASSERT_TRUE(found.identity.known());

    TileStoreInspection::PageCheck check;
    EXPECT_EQ(TileStoreInspection::checkPages(file(), found.identity, check).kind, Finding::Sound);

    const QString beside = dir.path() + QStringLiteral("/other.sqlite");
    ASSERT_TRUE(hive_bytes::writeFile(beside, other));
    ASSERT_EQ(std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(file()).constData()), 0);
    EXPECT_EQ(TileStoreInspection::checkPages(file(), found.identity, check).kind, Finding::Swapped);
    EXPECT_EQ(TileStoreInspection::checkPages(file(), TileStoreInspection::identityOf(file()), check).kind,
              Finding::Sound);

    place(lastPageDamaged(good));
    EXPECT_EQ(TileStoreInspection::checkPages(file(), TileStoreInspection::identityOf(file()), check).kind,
              Finding::Damaged);

    check.cancelled = true; // broken off before it began
    place(good);
    EXPECT_EQ(TileStoreInspection::checkPages(file(), TileStoreInspection::identityOf(file()), check).kind,
              Finding::Broken);
}
