#pragma once

// Tile store files made for tests: SQLite files from SQL, the store as the engine makes it,
// the same damaged, and a store caught by a crash in the middle of a write.
#include "support/hive_bytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tile_store_files {

// An SQLite file made by `sql`.
inline QByteArray sqliteFile(const QString &folder, const char *sql)
{
    const QString path = folder + QStringLiteral("/made.sqlite");
    QFile::remove(path);
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return hive_bytes::readFile(path);
}

// A store as the engine makes it, holding tiles over some pages.
inline constexpr const char *goodStore = R"(
    CREATE TABLE tiles (address TEXT PRIMARY KEY, bytes BLOB NOT NULL);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
    INSERT INTO tiles SELECT 'http://t/' || i || '.png', randomblob(3000) FROM n;)";

// `store` with every page after the first (the header and the schema) overwritten.
inline QByteArray damagedInside(QByteArray store)
{
    for (qsizetype i = 4096; i < store.size(); ++i)
        store[i] = char(0xA5);
    return store;
}

// `store` with its last page (the last tile's, not read for the first tile) overwritten:
// damage that SQLite's page check finds and a read of the first tile does not.
inline QByteArray lastPageDamaged(QByteArray store)
{
    for (qsizetype i = store.size() - 4096; i < store.size(); ++i)
        store[i] = char(0xA5);
    return store;
}

// A store in rollback mode caught by a crash in the middle of a write: its file with pages
// of the write already in it, and the journal holding those pages as they were. `tile1` is
// the first tile before the write.
struct CrashImage {
    QByteArray file;
    QByteArray journal;
    QByteArray tile1;
};

inline CrashImage crashedMidWrite(const QString &folder)
{
    const QString path = folder + QStringLiteral("/crashing.sqlite");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, goodStore, nullptr, nullptr, nullptr), SQLITE_OK);
    CrashImage image;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT bytes FROM tiles WHERE address = 'http://t/1.png'", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        image.tile1 = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    // A page cache of two pages spills the write into the file long before its end; the
    // header (page 1) is written too.
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; PRAGMA user_version = 7; UPDATE tiles SET bytes = randomblob(3000);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    image.file = hive_bytes::readFile(path);
    image.journal = hive_bytes::readFile(path + QStringLiteral("-journal"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return image;
}

// What SQLite answers when a read-only connection first reads `file` (extended result code).
inline int readOnlyAnswer(const QString &file)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_extended_result_codes(db, 1);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

} // namespace tile_store_files
