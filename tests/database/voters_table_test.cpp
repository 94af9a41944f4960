/*
 * Tests the row type, the companion and the table description first on plain values, then the
 * handling of schema versions on real files. The value tests change or omit one field at a time
 * and check equality, hashes, text forms, column lists, validation and mapping. The schema tests
 * prepare a file over a raw connection, let VoterDatabase open it with its first statement, and
 * then read the version and tables back from outside.
 */
#include "database/voter_database.h"
#include "database/voters_table.h"
#include "support/test_env.h"
#include "voter_samples.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace voter_samples;

namespace {

// Returns a newly converted row on each call, so the tests compare separate objects with equal
// contents.
Voter sampleRow()
{
    return voter_fields::convert<Voter>(voter(7, QStringLiteral("12")));
}

// Sets field `index` of a row to a different value of its kind.
void alter(Voter &row, int index, bool toNoneOrEmpty)
{
    // The lambda is compiled once for each field type, and its index test picks the one field to
    // change. The branches below need if constexpr because their assignments do not fit all the
    // types.
    voter_fields::forEach(row, [&](int i, auto &field) {
        if (i != index)
            return;
        using F = std::decay_t<decltype(field)>;
        // The id has no empty form, so it grows by one whatever the flag says. A required text
        // becomes empty; an optional one turns from filled to none, or from none to "". Either way
        // the result differs from the sample.
        if constexpr (std::is_same_v<F, qint64>)
            field += 1;
        else if constexpr (std::is_same_v<F, QString>)
            field = toNoneOrEmpty ? QString() : field + QStringLiteral("x");
        else if (toNoneOrEmpty)
            field = field ? std::nullopt : std::optional<QString>(QString());
        else
            field = field.value_or(QString()) + QStringLiteral("x");
    });
}

} // namespace

TEST(VoterRow, EqualityAndHashCoverEveryField)
{
    const Voter a = sampleRow();
    Voter same = sampleRow();
    EXPECT_EQ(a, same);
    EXPECT_EQ(qHash(a), qHash(same));
    EXPECT_EQ(std::hash<Voter>()(a), qHash(a));

    // Goes through all fields twice, once with an appended "x" or new value and once emptied. A
    // field left out of the comparison shows up by its JSON key.
    for (int i = 0; i < voter_fields::count; ++i) {
        for (bool noneOrEmpty : {false, true}) {
            // Starts from a new sample each time, so exactly one field differs.
            Voter b = sampleRow();
            alter(b, i, noneOrEmpty);
            EXPECT_NE(a, b) << voter_fields::jsonKeys[i] << " noneOrEmpty=" << noneOrEmpty;
        }
    }
    // A none and "" differ, and hash apart.
    Voter withNone = sampleRow(), withEmpty = sampleRow();
    withNone.voteFor = std::nullopt;
    withEmpty.voteFor = QString();
    EXPECT_NE(withNone, withEmpty);
    EXPECT_NE(qHash(withNone), qHash(withEmpty));
}

TEST(VoterRow, TextFormNamesEveryFieldInOrder)
{
    Voter v;
    // Only four fields are set; the others must still appear, as null, and in the order of the
    // table and not of these assignments.
    v.id = 7;
    v.voterNo = QStringLiteral("1993751");
    v.serialNo = QStringLiteral("12");
    v.nameBn = QStringLiteral("রহিমা");
    EXPECT_EQ(v.toString(),
              QStringLiteral("Voter(id: 7, serialNo: 12, voterNo: 1993751, nameBn: রহিমা, name: null, fatherBn: null, "
                             "father: null, motherBn: null, mother: null, occupation: null, dob: null, address: null, "
                             "divisionBn: null, districtBn: null, constituencyId: null, constituencyName: null, "
                             "cityNameBn: null, upazillaNameBn: null, unionNameBn: null, postNameBn: null, wardNo: null, "
                             "center: null, centerId: null, areaName: null, voteFor: null, ocrText: null)"));
}

TEST(VoterRow, ColumnsLeaveOutNones)
{
    Voter v;
    v.id = 7;
    // An empty voter number is still a value, so its column is listed. Only nones are left out,
    // which makes three columns of 26.
    v.voterNo = QString();
    v.centerId = QStringLiteral("101");
    const SqlColumnValues columns = v.toColumns();
    ASSERT_EQ(columns.size(), 3u);
    // The names are C strings, so the text has to be compared and not the pointer.
    EXPECT_STREQ(columns[0].first, "id");
    EXPECT_STREQ(columns[1].first, "voter_no");
    EXPECT_STREQ(columns[2].first, "center_id");
    EXPECT_EQ(std::get<QString>(columns[2].second), "101");

    const auto json = v.toJson();
    // Unlike the column list, the JSON form keeps all 26 keys and writes a none as null.
    EXPECT_EQ(json.size(), 26u);
    EXPECT_TRUE(json["serialNo"].is_null());
    EXPECT_EQ(json["voterNo"], "");
}

TEST(VotersCompanionTest, InsertTextFormAndColumns)
{
    // Only the two required values are given here; the fields not set later stay absent, which is
    // something other than a present null.
    VotersCompanion c = VotersCompanion::insert(7, QStringLiteral("1993751"));
    c.nameBn = std::nullopt;                // present, writes NULL
    c.centerId = QStringLiteral("101");
    EXPECT_EQ(c.toString(),
              QStringLiteral("VotersCompanion(id: Value(7), serialNo: Value.absent(), voterNo: Value(1993751), "
                             "nameBn: Value(null), name: Value.absent(), fatherBn: Value.absent(), father: Value.absent(), "
                             "motherBn: Value.absent(), mother: Value.absent(), occupation: Value.absent(), "
                             "dob: Value.absent(), address: Value.absent(), divisionBn: Value.absent(), "
                             "districtBn: Value.absent(), constituencyId: Value.absent(), constituencyName: Value.absent(), "
                             "cityNameBn: Value.absent(), upazillaNameBn: Value.absent(), unionNameBn: Value.absent(), "
                             "postNameBn: Value.absent(), wardNo: Value.absent(), center: Value.absent(), "
                             "centerId: Value(101), areaName: Value.absent(), voteFor: Value.absent(), "
                             "ocrText: Value.absent(), rowid: Value.absent())"));

    // Absent fields give no column, while the present null does: id, voter_no, name_bn as NULL and
    // center_id.
    const SqlColumnValues columns = c.toColumns();
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_STREQ(columns[0].first, "id");
    EXPECT_STREQ(columns[1].first, "voter_no");
    EXPECT_STREQ(columns[2].first, "name_bn");
    EXPECT_TRUE(isNull(columns[2].second));
    EXPECT_STREQ(columns[3].first, "center_id");
}

TEST(VotersTableTest, IntegrityCheck)
{
    struct Case {
        const char *name;
        SqlColumnValues change;
        bool inserting;
        bool valid;
        // The expected message in full, with several failures joined by "; " in the order of the
        // fields.
        QString failures;
        // Number of columns looked at: those given, plus the required ones missing from an insert.
        // One given id and the missing voter number make 2.
        size_t entries;
    };
    // Missing required columns are an error only when inserting, but an explicit null in one of
    // them is refused in both modes.
    const Case cases[] = {
        {"insert with both keys", {{"id", qint64(1)}, {"voter_no", QStringLiteral("9")}}, true, true, {}, 2},
        {"insert without voter number", {{"id", qint64(1)}}, true, false, QStringLiteral("voterNo: is required"), 2},
        {"insert with nothing", {}, true, false, QStringLiteral("id: is required; voterNo: is required"), 2},
        {"update of one nullable column", {{"name_bn", SqlValue()}}, false, true, {}, 1},
        {"update without keys", {{"vote_for", QStringLiteral("BNP")}}, false, true, {}, 1},
        {"null voter number", {{"id", qint64(1)}, {"voter_no", SqlValue()}}, false, false,
         QStringLiteral("voterNo: must not be null"), 2},
        {"null id on insert", {{"id", SqlValue()}, {"voter_no", QStringLiteral("9")}}, true, false,
         QStringLiteral("id: must not be null"), 2},
    };
    for (const Case &c : cases) {
        const VerificationResult r = VotersTable::validateIntegrity(c.change, c.inserting);
        EXPECT_EQ(r.isValid(), c.valid) << c.name;
        EXPECT_EQ(r.failures(), c.failures) << c.name;
        EXPECT_EQ(r.entries.size(), c.entries) << c.name;
    }
    EXPECT_TRUE(VotersTable::validateIntegrity(sampleRow(), true).isValid());
    // A companion with nothing set has both required values absent, so it cannot be inserted.
    EXPECT_FALSE(VotersTable::validateIntegrity(VotersCompanion(), true).isValid());
}

TEST(VotersTableTest, MapReadsRowsWithAndWithoutPrefix)
{
    // The result names its columns as a query with the table alias v would, and holds just three
    // of them.
    auto columns = std::make_shared<const SqlColumns>(
        std::vector<QString>{QStringLiteral("v.id"), QStringLiteral("v.voter_no"), QStringLiteral("v.serial_no")});
    // The prefix is put before each column name, so the id is looked up as "v.id".
    const Voter v = VotersTable::map(SqlRow(columns, {qint64(5), QStringLiteral("77"), SqlValue()}), QStringLiteral("v"));
    EXPECT_EQ(v.id, 5);
    EXPECT_EQ(v.voterNo, "77");
    EXPECT_FALSE(v.serialNo.has_value());
    EXPECT_FALSE(v.centerId.has_value()); // not in the result: none

    auto plain = std::make_shared<const SqlColumns>(std::vector<QString>{QStringLiteral("id"), QStringLiteral("voter_no")});
    // A NULL in the required voter number is an error, where a nullable column would simply give a
    // none.
    EXPECT_THROW(VotersTable::map(SqlRow(plain, {qint64(5), SqlValue()})), SqlError);
    // The id has to arrive as an integer; the text "5" is not converted.
    EXPECT_THROW(VotersTable::map(SqlRow(plain, {QStringLiteral("5"), QStringLiteral("77")})), SqlError);
    EXPECT_THROW(VotersTable::map(SqlRow(columns, {qint64(5), QStringLiteral("77"), SqlValue()})), SqlError); // no prefix
}

// ---------------------------------------------------------------- schema versions

class VotersSchema : public ::testing::Test
{
protected:
    // The fixture has no database member, because each test must prepare the file before
    // VoterDatabase opens it.
    QString path() const { return QDir(Paths::documents()).filePath(QStringLiteral("center_101.sqlite")); }

    // A file as an older or newer build left it: the table with `rows` voters, at `version`.
    void makeFile(int version, int rows)
    {
        // Local to this function, so the raw connection is gone before a test opens the file
        // through VoterDatabase.
        SqliteConnection c = SqliteConnection::open(path());
        c.execute(VotersTable::createStatement());
        for (int i = 0; i < rows; ++i) {
            SqliteStatement s = c.prepare(QStringLiteral("INSERT INTO voters (id, voter_no, center_id) VALUES (?, ?, ?)"));
            // Fills the two required columns and the centre: makeFile(1, 3) writes ids 1 to 3 with
            // voter numbers "1000" to "1002".
            s.bindAll({qint64(i + 1), QString::number(1000 + i), QStringLiteral("101")});
            s.step();
        }
        c.setUserVersion(version);
    }

    TestEnv env;
};

TEST_F(VotersSchema, NewFileIsCreatedAtVersionTwo)
{
    VoterDatabase db(path());
    EXPECT_FALSE(QFileInfo::exists(path())); // nothing happens before the first statement
    EXPECT_EQ(db.getVoterCountByCenter(QStringLiteral("101")), 0);
    EXPECT_EQ(userVersion(path()), 2);

    // The columns as declared: names in order, types, NOT NULL and the two-column key.
    SqliteConnection c = SqliteConnection::open(path());
    // Each result row describes one column: value 1 is its name, 2 its type, 3 the NOT NULL flag
    // and 5 its place in the primary key, or 0 outside it.
    SqliteStatement info = c.prepare(QStringLiteral("PRAGMA table_info(voters)"));
    int i = 0;
    while (info.step()) {
        // Stops the test before an extra column would make the lookup below read past the list of
        // names.
        ASSERT_LT(i, voter_fields::count);
        EXPECT_EQ(std::get<QString>(info.value(1)), QLatin1String(voter_fields::columns[i]));
        EXPECT_EQ(std::get<QString>(info.value(2)), i == 0 ? "INTEGER" : "TEXT");
        // Indexes 0 and 2 are id and voter_no, the only columns that refuse NULL.
        EXPECT_EQ(std::get<qint64>(info.value(3)), (i == 0 || i == 2) ? 1 : 0) << voter_fields::columns[i];
        // The key is id first, then the constituency at index 14. That column may be NULL although
        // it belongs to the key.
        EXPECT_EQ(std::get<qint64>(info.value(5)), i == 0 ? 1 : (i == 14 ? 2 : 0)) << voter_fields::columns[i];
        ++i;
    }
    // The loop alone would not notice columns missing at the end.
    EXPECT_EQ(i, 26);
}

TEST_F(VotersSchema, StoredVersionDecidesWhatHappens)
{
    struct Case {
        int stored;
        qint64 rowsAfter;
    };
    // From version 1 the table is rebuilt and its rows are lost. Version 2 is kept as it is, and a
    // newer version 3 keeps its rows but is marked 2.
    const Case cases[] = {{1, 0}, {2, 3}, {3, 3}};
    for (const Case &c : cases) {
        // Removes the file of the previous round, since makeFile creates the table anew.
        QFile::remove(path());
        makeFile(c.stored, 3);
        {
            VoterDatabase db(path());
            EXPECT_EQ(db.getVoterCountByCenter(QStringLiteral("101")), c.rowsAfter) << "stored " << c.stored;
            // Closed before the raw helpers look at the file.
            db.close();
        }
        EXPECT_EQ(userVersion(path()), 2) << "stored " << c.stored;
        EXPECT_TRUE(hasTable(path(), "voters"));
    }
}

TEST_F(VotersSchema, FailedUpgradeIsKeptAndLeavesTheFileAlone)
{
    // Version 1 with `voters` as a view: the upgrade's DROP TABLE fails.
    {
        // The scope ends this connection before the database opens the file.
        SqliteConnection c = SqliteConnection::open(path());
        c.execute(QStringLiteral("CREATE VIEW voters AS SELECT 1 AS id"));
        c.setUserVersion(1);
    }
    VoterDatabase db(path());
    std::string first;
    try {
        db.hasCenterData(QStringLiteral("101"));
        FAIL() << "the upgrade should have failed";
    } catch (const SqlError &e) {
        first = e.what();
    }
    try {
        // A different operation on purpose: getting the very same message shows that the first
        // failure is kept and reported again.
        db.searchVotersByCenter(QStringLiteral("101"));
        FAIL() << "the failure should be remembered";
    } catch (const SqlError &e) {
        EXPECT_EQ(first, e.what());
    }
    EXPECT_EQ(userVersion(path()), 1); // rolled back: not marked 2
    // The kept failure also reaches updateVoter, which answers with false and does not throw.
    EXPECT_FALSE(db.updateVoter(voter(1, QStringLiteral("1"))));
}

TEST_F(VotersSchema, FileThatCannotBeOpenedIsTriedAgain)
{
    // SQLite cannot open a folder as a database, so this fails while connecting, before any schema
    // work.
    QDir().mkpath(path()); // a folder where the file should be
    VoterDatabase db(path());
    EXPECT_THROW(db.hasCenterData(QStringLiteral("101")), SqlError);
    db.close(); // never connected: changes nothing
    EXPECT_EQ(db.state(), SqlDatabase::State::Unconnected);

    // The folder is empty, so rmdir can remove it and free the path.
    QDir().rmdir(path());
    // The same object now succeeds: a failure to open is not kept, unlike a failed upgrade, and
    // the new file gets its table.
    EXPECT_FALSE(db.hasCenterData(QStringLiteral("101")));
    EXPECT_EQ(userVersion(path()), 2);
}
