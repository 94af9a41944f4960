/*
 * Drives VoterDatabase against real SQLite files in the documents folder. A typical test writes
 * sample voters through the batch insert or the reply import, then reads them back through
 * searches, counts or raw SQL and compares them with the models it started from. The order of
 * calls matters within a test, because later counts build on the rows that earlier steps left in
 * the same file. Transactions, the two-part key, sorting, odd texts and the closed state are each
 * checked by their visible effect on those rows.
 */
#include "database/voter_database.h"
#include "model/voter_reply_reader.h"
#include "sample_voters.h"
#include "support/test_env.h"
#include "voter_samples.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace voter_samples;

namespace {

// Equals the default centre of voter() and centre(), so samples made without a centre argument are
// found under it.
const QString kCentre = QStringLiteral("101");

std::vector<QString> serials(const std::vector<Voter> &rows)
{
    std::vector<QString> out;
    for (const Voter &v : rows)
        out.push_back(v.serialNo.value_or(QStringLiteral("<none>")));
    return out;
}

} // namespace

// Gives each test its own environment and one VoterDatabase on the file of centre 101. The
// database is the object under test, while rowCount() looks at the same file from outside.
class VoterDatabaseTest : public ::testing::Test
{
protected:
    QString path() const { return QDir(Paths::documents()).filePath(QStringLiteral("center_101.sqlite")); }
    // Counts through a separate connection, so it sees committed rows only, covers all centres,
    // and still works after db has been closed.
    qint64 rowCount() const { return scalar(path(), QStringLiteral("SELECT count(*) FROM voters")); }

    // Must stay declared before db: members are built in this order and destroyed in reverse, so
    // env exists when path() is evaluated for db and outlives the open database.
    TestEnv env;
    VoterDatabase db{path()};
};

TEST_F(VoterDatabaseTest, WritesAndReadsEveryFieldExactly)
{
    // The id is 2^53 + 1, the first whole number a double cannot hold. A detour through floating
    // point would bring it back as 9007199254740992 and fail the comparison.
    VoterModel full = voter(9007199254740993, QStringLiteral("1"));
    full.voteFor = QStringLiteral("Bangladesh Nationalist Party");
    // Sets only the id, the voter number, the centre and the serial number. The centre makes the
    // search find the row, and serial "2" puts it after the full one.
    VoterModel sparse;
    sparse.id = 2;
    sparse.voterNo = QStringLiteral("1993751000002");
    sparse.centerId = kCentre;
    sparse.serialNo = QStringLiteral("2");
    db.insertVotersBatch({full, sparse});

    const std::vector<Voter> rows = db.searchVotersByCenter(kCentre);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(VoterDatabase::voterToModel(rows[0]), full);
    EXPECT_EQ(VoterDatabase::voterToModel(rows[1]), sparse);
    EXPECT_FALSE(rows[1].nameBn.has_value()); // none stays none, not ""
}

TEST_F(VoterDatabaseTest, NeighbouringRowsKeepTheirOwnTexts)
{
    // Equal texts in consecutive rows are shared while reading; changes of length,
    // of content at equal length, to none and back must all come through.
    const std::optional<QString> names[] = {QStringLiteral("করিম"), QStringLiteral("করিম"), QStringLiteral("করিম মিয়া"),
                                            QStringLiteral("রহিম"), std::nullopt, QStringLiteral("করিম"), QString()};
    std::vector<VoterModel> rows;
    for (int i = 0; i < int(std::size(names)); ++i) {
        // Ids start at 1 and serials run from "0" to "6", so no row replaces another and the
        // sorted result has the order of the names above.
        VoterModel v = voter(i + 1, QString::number(i));
        v.nameBn = names[i];
        rows.push_back(v);
    }
    db.insertVotersBatch(rows);
    const std::vector<Voter> back = db.searchVotersByCenter(kCentre);
    ASSERT_EQ(back.size(), rows.size());
    // The index in the message tells which change from one row to the next was lost.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(VoterDatabase::voterToModel(back[i]), rows[i]) << i;
}

TEST_F(VoterDatabaseTest, CentreReadLeavesThePageCacheAsItWas)
{
    db.insertVotersBatch(centre(3));
    // Asked on the same connection as the search, since cache_size belongs to a connection. The
    // insert has already opened the database, so this is the setting in force just before the
    // read.
    const auto before = db.customSelect(QStringLiteral("PRAGMA cache_size")).at(0).at(0);
    EXPECT_EQ(db.searchVotersByCenter(kCentre).size(), 3u);
    EXPECT_EQ(db.customSelect(QStringLiteral("PRAGMA cache_size")).at(0).at(0), before);
}

TEST_F(VoterDatabaseTest, KeepsAWriteAheadLogSyncedAtCheckpoints)
{
    EXPECT_EQ(sqlValueText(db.customSelect(QStringLiteral("PRAGMA journal_mode")).at(0).at(0)), QStringLiteral("wal"));
    // The synchronous level is also kept per connection and not in the file, so it has to be asked
    // through db; another connection would report its own.
    EXPECT_EQ(db.customSelect(QStringLiteral("PRAGMA synchronous")).at(0).at(0), SqlValue(qint64(1))); // NORMAL
}

// A reply's rows are bound straight from its UTF-8: the rows stored are those the
// records of the same reply give, numbers in text columns and odd texts included.
TEST_F(VoterDatabaseTest, ImportedRowsEqualTheRecordsOfTheReply)
{
    std::string reply = R"([
        {"id": 7, "serialNo": 12, "voterNo": 721310120007, "nameBn": "রহিমা \u0000 খাতুন", "name": null,
         "constituencyId": 157, "wardNo": true, "centerId": 999, "ocrText": "১২. নাম: \"রহিমা\""},
        {"id": 8, "serialNo": "2", "voterNo": null, "constituencyId": 18446744073709551615, "address": ""},
        5,
        {"id": -1, "serialNo": -0, "voterNo": "x", "imageUrl": "/a.png"}
    ])";
    const VoterRows rows = VoterReplyReader::readRows(reply, 101);
    // The bare 5 counts too: it takes up a row of its own instead of being dropped.
    ASSERT_EQ(rows.size(), 4u);
    std::vector<VoterModel> records;
    for (size_t i = 0; i < rows.size(); ++i)
        records.push_back(rows.record(i));
    EXPECT_EQ(records[0].serialNo, QStringLiteral("12"));
    EXPECT_EQ(records[0].constituencyId, QStringLiteral("157"));
    // The reply says 999, but the centre passed to readRows wins.
    EXPECT_EQ(records[0].centerId, kCentre);

    db.importRows(rows, kCentre, false);
    // A second file keeps the two ways of writing apart. In one file the rows with equal keys
    // would replace each other and there would be nothing to compare.
    VoterDatabase fromRecords(QDir(Paths::documents()).filePath(QStringLiteral("center_records.sqlite")));
    fromRecords.insertVotersBatch(records);
    // Every column with its storage kind: quote() tells the text '12' from the number 12.
    auto dump = [](VoterDatabase &d) {
        // Builds "quote(id), quote(serial_no), ..." from the column list, so a new column is
        // compared without a change here. Sorting by rowid returns the rows in the order they were
        // written, which pairs row r of both files.
        QString columns;
        for (const char *column : voter_fields::columns)
            columns += (columns.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("quote(%1)").arg(column);
        return d.customSelect(QStringLiteral("SELECT %1 FROM voters ORDER BY rowid").arg(columns));
    };
    const auto got = dump(db);
    const auto expected = dump(fromRecords);
    ASSERT_EQ(got.size(), 4u);
    for (size_t r = 0; r < got.size(); ++r)
        for (int c = 0; c < got[r].size(); ++c)
            EXPECT_EQ(got[r].at(c), expected[r].at(c)) << "row " << r << " column " << voter_fields::columns[size_t(c)];
    // The element that is no object has no centre: it is not one of the centre's rows.
    EXPECT_EQ(db.getVoterCountByCenter(kCentre), 3);
}

TEST_F(VoterDatabaseTest, ImportIsOneTransactionWithItsDeletion)
{
    // These three old rows are the witnesses: they may disappear only if the whole import
    // succeeds.
    db.insertVotersBatch(centre(3));
    std::string reply = sample::centreVoters(101, 2500).dump();
    const VoterRows rows = VoterReplyReader::readRows(reply, 101);

    // Failing after the second thousand: the deletion and every row written are undone.
    std::vector<qsizetype> chunks;
    // The callback receives the index of the first row of each chunk. Throwing at 1000 stops the
    // import midway, and the exception has to come out of importRows unchanged.
    EXPECT_THROW(db.importRows(rows, kCentre, true,
                               [&](qsizetype first) {
                                   chunks.push_back(first);
                                   if (first == 1000)
                                       throw std::runtime_error("disk I/O error");
                               }),
                 std::runtime_error);
    // The chunk that starts at 2000 was never reached.
    EXPECT_EQ(chunks, (std::vector<qsizetype>{0, 1000}));
    // Three means that the old rows are back and that none of the new ones stayed.
    EXPECT_EQ(db.getVoterCountByCenter(kCentre), 3);

    chunks.clear();
    db.importRows(rows, kCentre, true, [&](qsizetype first) { chunks.push_back(first); });
    // 2500 rows make chunks starting at 0, 1000 and 2000, the last one holding 500.
    EXPECT_EQ(chunks, (std::vector<qsizetype>{0, 1000, 2000}));
    EXPECT_EQ(db.getVoterCountByCenter(kCentre), 2500);
    // Without replacing, the rows are added (or replace rows of the same key).
    db.importRows(rows, kCentre, false);
    // The same rows meet their own keys and replace themselves, so the count stays at 2500 and
    // does not become 5000.
    EXPECT_EQ(db.getVoterCountByCenter(kCentre), 2500);
}

TEST_F(VoterDatabaseTest, CountsLookOnlyAtTheCentreColumn)
{
    // The first statement on a new file also creates the table, so an empty centre gives false and
    // 0, not an error.
    EXPECT_FALSE(db.hasCenterData(kCentre));
    EXPECT_EQ(db.getVoterCountByCenter(kCentre), 0);

    db.insertVotersBatch(centre(3, 1, kCentre));
    // Ids start at 100 because all samples share one constituency: a repeated id would replace a
    // row of centre 101 instead of adding one.
    db.insertVotersBatch(centre(2, 100, QStringLiteral("102")));
    EXPECT_TRUE(db.hasCenterData(kCentre));
    EXPECT_EQ(db.getVoterCountByCenter(kCentre), 3);
    EXPECT_EQ(db.getVoterCountByCenter(QStringLiteral("102")), 2);
    EXPECT_FALSE(db.hasCenterData(QStringLiteral("103")));
}

TEST_F(VoterDatabaseTest, CachedCentresLargestFirst)
{
    EXPECT_TRUE(db.getAllCachedCenters().empty());

    // The smaller centre goes in first, so the expected order can only come from sorting by size.
    db.insertVotersBatch(centre(2, 1, QStringLiteral("102")));
    db.insertVotersBatch(centre(3, 100, kCentre));
    // A row with neither centre id nor centre name still forms a group, with none for both.
    VoterModel orphan = voter(500, QStringLiteral("1"));
    orphan.centerId = std::nullopt;
    orphan.center = std::nullopt;
    db.insertVotersBatch({orphan});

    const std::vector<CachedCenter> groups = db.getAllCachedCenters();
    ASSERT_EQ(groups.size(), 3u);
    const QString school = QStringLiteral("চরপাড়া সরকারি প্রাথমিক বিদ্যালয়");
    EXPECT_EQ(groups[0], (CachedCenter{kCentre, school, 3}));
    EXPECT_EQ(groups[1], (CachedCenter{QStringLiteral("102"), school, 2}));
    EXPECT_EQ(groups[2], (CachedCenter{std::nullopt, std::nullopt, 1}));
}

TEST_F(VoterDatabaseTest, DeleteRemovesOneCentreAndKeepsTheFile)
{
    db.insertVotersBatch(centre(3, 1, kCentre));
    db.insertVotersBatch(centre(2, 100, QStringLiteral("102")));
    // The result is the number of rows removed, so deleting the same centre again gives 0.
    EXPECT_EQ(db.deleteVotersByCenter(kCentre), 3);
    EXPECT_EQ(db.deleteVotersByCenter(kCentre), 0);
    EXPECT_EQ(db.getVoterCountByCenter(QStringLiteral("102")), 2);
    EXPECT_TRUE(QFileInfo(path()).isFile());
}

TEST_F(VoterDatabaseTest, SerialNumbersSortAsNumbersThenTheRestAsText)
{
    std::vector<VoterModel> rows;
    // Holds plain numbers in mixed order, leading zeros, a none, an empty text, a number with a
    // letter and Bengali digits.
    const std::optional<QString> given[] = {QStringLiteral("2"),   QStringLiteral("10"), std::nullopt,
                                            QStringLiteral("1"),   QStringLiteral("9"),  QStringLiteral("1001"),
                                            QStringLiteral("12a"), QStringLiteral("100"), QStringLiteral(""),
                                            QStringLiteral("007"), QStringLiteral("১২"), QStringLiteral("1000")};
    qint64 id = 1;
    for (const auto &serial : given) {
        VoterModel v = voter(id++, QString());
        v.serialNo = serial;
        rows.push_back(v);
    }
    // Serial "0" would sort to the very front, so it would show at once if the search let in rows
    // of another centre.
    VoterModel other = voter(id++, QStringLiteral("0"), QStringLiteral("102"));
    rows.push_back(other);
    db.insertVotersBatch(rows);

    // Plain ASCII digits sort by value, which puts "007" between "2" and "9", and "1000" after
    // "100". The none follows, then the other texts by their characters: "", "12a", and "১২",
    // which does not count as a number here.
    EXPECT_EQ(serials(db.searchVotersByCenter(kCentre)),
              (std::vector<QString>{"1", "2", "007", "9", "10", "100", "1000", "1001", "<none>", "", "12a", "১২"}));
}

TEST_F(VoterDatabaseTest, ReplaceFollowsThePrimaryKey)
{
    VoterModel first = voter(1, QStringLiteral("1"));
    db.insertVotersBatch({first});

    // Same id and same constituency, hence the same key: the new row takes the place of the old
    // one and the count stays at 1.
    VoterModel sameKey = first;
    sameKey.nameBn = QStringLiteral("নতুন নাম");
    db.insertVotersBatch({sameKey});
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(db.searchVotersByCenter(kCentre).at(0).nameBn, sameKey.nameBn);

    // The constituency is the second half of the key, so id 1 in seat 177 is a different row from
    // id 1 in seat 176.
    VoterModel otherSeat = first;
    otherSeat.constituencyId = QStringLiteral("177");
    db.insertVotersBatch({otherSeat});
    EXPECT_EQ(rowCount(), 2);

    // NULL constituencies never collide: each insert adds a row.
    VoterModel noSeat = first;
    noSeat.constituencyId = std::nullopt;
    db.insertVotersBatch({noSeat});
    db.insertVotersBatch({noSeat});
    EXPECT_EQ(rowCount(), 4);
}

TEST_F(VoterDatabaseTest, FailedBatchLeavesNoneOfItsRows)
{
    db.insertVotersBatch({}); // an empty transaction changes nothing
    db.insertVotersBatch(centre(4, 1));
    // A trigger refuses one voter number, so the fifth statement of the next batch fails.
    db.customStatement(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON voters WHEN NEW.voter_no = 'refused' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused row'); END"));
    // Ids 100 to 105. The refused one is 104, so four rows have been written when the batch fails,
    // and these must vanish again.
    std::vector<VoterModel> second = centre(6, 100);
    second[4].voterNo = QStringLiteral("refused");
    EXPECT_THROW(db.insertVotersBatch(second), SqlError);

    EXPECT_EQ(db.getVoterCountByCenter(kCentre), 4);
    // The first batch has ids 1 to 4, so an id of 100 or more would be a remnant of the failed
    // batch.
    for (const Voter &v : db.searchVotersByCenter(kCentre))
        EXPECT_LT(v.id, 100);

    // The database stays usable after the rollback.
    second[4].voterNo = QStringLiteral("1993751000104");
    db.insertVotersBatch(second);
    // Four rows from the first batch and all six of the second.
    EXPECT_EQ(db.getVoterCountByCenter(kCentre), 10);
}

TEST_F(VoterDatabaseTest, UpdateRewritesTheRow)
{
    db.insertVotersBatch(centre(3));
    // Keeps the id and constituency of the stored row, since an update finds its row by these two.
    // The other fields carry the new values.
    VoterModel changed = voter(2, QStringLiteral("2"));
    changed.nameBn = QStringLiteral("মোছাঃ রহিমা বেগম");
    changed.occupation = std::nullopt; // a none writes NULL
    changed.voteFor = QStringLiteral("Bangladesh Nationalist Party");
    changed.serialNo = QStringLiteral("20");
    EXPECT_TRUE(db.updateVoter(changed));

    const std::vector<Voter> rows = db.searchVotersByCenter(kCentre);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(VoterDatabase::voterToModel(rows[2]), changed); // "1", "3", "20"
    // The neighbours must come back untouched, which shows that the update reached one row only.
    EXPECT_EQ(VoterDatabase::voterToModel(rows[0]), voter(1, QStringLiteral("1")));
    EXPECT_EQ(VoterDatabase::voterToModel(rows[1]), voter(3, QStringLiteral("3")));

    // Moving the row to another centre is part of the update too.
    changed.centerId = QStringLiteral("102");
    EXPECT_TRUE(db.updateVoter(changed));
    EXPECT_EQ(db.getVoterCountByCenter(QStringLiteral("102")), 1);
}

TEST_F(VoterDatabaseTest, UpdateThatMatchesNothingIsFalse)
{
    VoterModel noSeat = voter(1, QStringLiteral("1"));
    noSeat.constituencyId = std::nullopt;
    db.insertVotersBatch({noSeat, voter(2, QStringLiteral("2"))});

    // Starts with a text in it, so the check below proves that a call without a match clears it.
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(db.updateVoter(noSeat, &error)); // NULL never equals ""
    EXPECT_TRUE(error.isEmpty());                 // no match is not a failure
    EXPECT_FALSE(db.updateVoter(voter(99, QStringLiteral("9")))); // unknown id
    // Id 2 exists, but in seat 176. One matching half of the key is not enough.
    VoterModel wrongSeat = voter(2, QStringLiteral("2"));
    wrongSeat.constituencyId = QStringLiteral("177");
    EXPECT_FALSE(db.updateVoter(wrongSeat));
    EXPECT_EQ(db.searchVotersByCenter(kCentre).at(0).constituencyId, std::nullopt);
}

TEST_F(VoterDatabaseTest, SqlMetacharactersAreInert)
{
    // Each text closes a quoted literal, one with ' and one with ". Pasted into a statement they
    // would change its meaning, while as bound values they are compared and stored letter by
    // letter.
    const QString attack = QStringLiteral("'; DROP TABLE voters; --");
    const QString quoted = QStringLiteral("\" OR 1=1 --");
    db.insertVotersBatch(centre(2));

    EXPECT_TRUE(db.searchVotersByCenter(attack).empty());
    EXPECT_FALSE(db.hasCenterData(quoted));
    EXPECT_EQ(db.deleteVotersByCenter(attack), 0);
    // Pasted between quotes this would read '101' OR '1'='1' and match every row. Zero deleted
    // rows show that it was compared as one value.
    EXPECT_EQ(db.deleteVotersByCenter(QStringLiteral("101' OR '1'='1")), 0);

    // Puts the odd text into the serial number, the centre and the constituency, so it passes
    // through the insert, the search and the key lookup of the update.
    VoterModel odd = voter(3, attack, attack);
    odd.nameBn = quoted;
    odd.constituencyId = attack;
    db.insertVotersBatch({odd});
    odd.voteFor = attack;
    EXPECT_TRUE(db.updateVoter(odd));

    // Two ordinary rows and the odd one: the table still exists and nothing was lost.
    EXPECT_EQ(rowCount(), 3);
    const std::vector<Voter> back = db.searchVotersByCenter(attack);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(VoterDatabase::voterToModel(back[0]), odd);
    EXPECT_EQ(db.getVoterCountByCenter(kCentre), 2);
}

TEST_F(VoterDatabaseTest, ClosedDatabaseRefusesEveryStatement)
{
    db.insertVotersBatch(centre(2));
    db.close();
    EXPECT_EQ(db.state(), SqlDatabase::State::Closed);

    // One entry per call that has to throw. The empty batch is included because it is refused too,
    // even with nothing to write.
    const std::vector<std::pair<const char *, std::function<void()>>> operations = {
        {"hasCenterData", [&] { db.hasCenterData(kCentre); }},
        {"getVoterCountByCenter", [&] { db.getVoterCountByCenter(kCentre); }},
        {"getAllCachedCenters", [&] { db.getAllCachedCenters(); }},
        {"deleteVotersByCenter", [&] { db.deleteVotersByCenter(kCentre); }},
        {"searchVotersByCenter", [&] { db.searchVotersByCenter(kCentre); }},
        {"insertVotersBatch", [&] { db.insertVotersBatch({}); }},
        {"customStatement", [&] { db.customStatement(QStringLiteral("SELECT 1")); }},
    };
    for (const auto &[name, run] : operations) {
        // Catches by hand because the message is checked as well as the type. ADD_FAILURE does not
        // end the test, so the remaining operations still run.
        try {
            run();
            ADD_FAILURE() << name << " ran on a closed database";
        } catch (const DatabaseStateError &e) {
            EXPECT_STREQ(e.what(), "Can't re-open a database after closing it. Please create a new database "
                                   "connection and open that instead.")
                << name;
        }
    }
    // updateVoter is the exception to the list above: it reports the closed state by returning
    // false and filling the error text.
    QString error;
    EXPECT_FALSE(db.updateVoter(voter(1, QStringLiteral("1")), &error));
    EXPECT_EQ(error, QString::fromLatin1(DatabaseStateError::closedMessage));
    db.close(); // closing again is harmless
    EXPECT_EQ(rowCount(), 2); // the rows are still in the file
}

TEST(SqlLayer, RefusesASecondStatementInOneText)
{
    TestEnv env;
    VoterDatabase db(QDir(Paths::documents()).filePath(QStringLiteral("center_x.sqlite")));
    // The text after the first semicolon holds another statement, so the whole call is refused.
    // The count at the end would fail if the DROP had run.
    EXPECT_THROW(db.customStatement(QStringLiteral("SELECT 1; DROP TABLE voters")), SqlError);
    // A comment after the semicolon is no statement and is accepted.
    EXPECT_NO_THROW(db.customStatement(QStringLiteral("SELECT 1; -- trailing note")));
    EXPECT_THROW(db.customStatement(QStringLiteral("SELECT ?"), {}), SqlError); // missing value
    EXPECT_EQ(db.getVoterCountByCenter(QStringLiteral("1")), 0);
}
