// A centre's saved mark and the removal of its database files.
#include "database/center_data_saved.h"
#include "database/center_database_factory.h"
#include "database/center_files.h"
#include "service/feedback.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/voter_list_loader.h"
#include "support/wait.h"
#include "support/test_env.h"
#include "voter_samples.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace voter_samples;

namespace {

class CenterFilesTest : public ::testing::Test
{
protected:
    void TearDown() override { factory.closeAll(); }

    static QString fileOf(const QString &key) { return CenterDatabaseFactory::_dbFile(key); }
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // A name no file can be deleted under: a folder with something in it.
    static void blockWithAFolder(const QString &path)
    {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_TRUE(writeFile(path + QStringLiteral("/inside"), "x"));
    }

    TestEnv env;
    CenterDatabaseFactory factory;
};

} // namespace

TEST_F(CenterFilesTest, ACentreIsSavedOnlyWhileItsDatabaseHoldsItsRows)
{
    const QString key = QStringLiteral("5011");
    const struct {
        const char *what;
        std::function<void()> arrange;
        bool saved;
    } cases[] = {
        {"no file", [] {}, false},
        {"opened, its download failed", [&] { factory.openDatabaseForCenter(key); }, false},
        {"another centre's rows only", [&] { factory.openDatabaseForCenter(key)->insertVotersBatch(centre(3, 1, QStringLiteral("5012"))); }, false},
        {"its own rows", [&] { factory.openDatabaseForCenter(key)->insertVotersBatch(centre(3, 1, key)); }, true},
        {"emptied again", [&] { factory.openDatabaseForCenter(key)->insertVotersBatch(centre(3, 1, key)); factory.openDatabaseForCenter(key)->deleteVotersByCenter(key); }, false},
        {"a file that is no database", [&] { QDir().mkpath(QFileInfo(fileOf(key)).absolutePath()); writeFile(fileOf(key), "not a database at all, just bytes"); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        factory.closeAll();
        QFile::remove(fileOf(key));
        c.arrange();
        // Asked through the open database, and through the file once it is closed.
        EXPECT_EQ(checkIfDataSaved(key, factory), c.saved);
        factory.closeAll();
        EXPECT_EQ(checkIfDataSaved(key, factory), c.saved);
        // The check neither opens a database nor makes a file.
        EXPECT_EQ(factory.getOpenDatabaseForCenter(key), nullptr);
    }
    QFile::remove(fileOf(key));
    EXPECT_FALSE(checkIfDataSaved(key, factory));
    EXPECT_FALSE(QFile::exists(fileOf(key)));
    EXPECT_FALSE(checkIfDataSaved(QStringLiteral("../5011"), factory));
}

TEST_F(CenterFilesTest, AnOwnAreaOpensItsCentresRollAndStillReadsOneKeptUnderItsAreaCode)
{
    const QString own = QStringLiteral("5012");
    const QString area = QStringLiteral("NK1-5012");
    auto rowsIn = [&](const QString &key, const QString &centreId) {
        return [&, key, centreId] { factory.openDatabaseForCenter(key)->insertVotersBatch(centre(3, 1, centreId)); };
    };
    const struct {
        const char *what;
        std::function<void()> arrange;
        qint64 centreId;
        std::optional<QString> areaCode;
        QString key;
    } cases[] = {
        {"nothing stored", [] {}, 5012, area, own},
        {"an earlier version's roll under the area code", rowsIn(area, own), 5012, area, area},
        {"both: the centre's own wins", [&] { rowsIn(area, own)(); rowsIn(own, own)(); }, 5012, area, own},
        {"its own file empty, the old one not", [&] { factory.openDatabaseForCenter(own); rowsIn(area, own)(); }, 5012, area, area},
        {"the old file holds another centre only", rowsIn(area, QStringLiteral("5011")), 5012, area, own},
        {"an area without centres: no roll", rowsIn(QStringLiteral("BG6-7099"), own), 0, QStringLiteral("BG6-7099"), QString()},
        {"no area code", rowsIn(area, own), 5012, std::nullopt, own},
        {"an area code that names no file", [] {}, 5012, QStringLiteral("NK1/5012"), own},
        {"an area code that is the centre id", rowsIn(own, own), 5012, own, own},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(ownAreaDatabaseKey(c.centreId, c.areaCode, factory), c.key);
        // Held open or not, the same answer; and the question makes no file.
        factory.closeAll();
        const bool ownExisted = factory.databaseFileExists(QString::number(c.centreId));
        EXPECT_EQ(ownAreaDatabaseKey(c.centreId, c.areaCode, factory), c.key);
        EXPECT_EQ(factory.databaseFileExists(QString::number(c.centreId)), ownExisted);
        for (const QString &key : {own, area, QStringLiteral("BG6-7099"), QStringLiteral("0")})
            CenterFiles::remove(key, factory);
    }
}

TEST_F(CenterFilesTest, RemovalDeletesTheDatabaseAndEveryFileBesideIt)
{
    const QString key = QStringLiteral("5011");
    factory.openDatabaseForCenter(key)->insertVotersBatch(centre(3, 1, key));
    // What a crash in WAL mode, or in a rollback, leaves beside the database.
    const QStringList paths = CenterFiles::paths(key);
    EXPECT_EQ(paths, (QStringList{fileOf(key) + "-journal", fileOf(key) + "-wal", fileOf(key) + "-shm", fileOf(key)}));
    ASSERT_TRUE(writeFile(fileOf(key) + "-wal", QByteArray(64, 'w')));
    ASSERT_TRUE(writeFile(fileOf(key) + "-shm", QByteArray(64, 's')));
    // A neighbour's files stay.
    factory.openDatabaseForCenter(QStringLiteral("50111"))->insertVotersBatch(centre(1, 1, QStringLiteral("50111")));

    EXPECT_TRUE(CenterFiles::remove(key, factory).isEmpty());
    for (const QString &path : paths)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(factory.getOpenDatabaseForCenter(key), nullptr);
    EXPECT_TRUE(QFile::exists(fileOf(QStringLiteral("50111"))));
    EXPECT_TRUE(CenterFiles::remove(key, factory).isEmpty()) << "nothing left is nothing to fail on";
}

TEST_F(CenterFilesTest, AFileThatCannotBeDeletedKeepsTheDatabaseAndIsNamed)
{
    const QString key = QStringLiteral("5011");
    factory.openDatabaseForCenter(key)->insertVotersBatch(centre(3, 1, key));
    factory.closeAll();
    blockWithAFolder(fileOf(key) + "-shm");
    const QStringList left = CenterFiles::remove(key, factory);
    EXPECT_EQ(left, (QStringList{fileOf(key) + "-shm", fileOf(key)}));
    // The database is never deleted while a companion stays: a new one would take it for its own.
    EXPECT_TRUE(QFile::exists(fileOf(key)));
}

TEST_F(CenterFilesTest, AFirstDownloadThatFailsLeavesTheCentreNotDownloaded)
{
    // The sample service's centre 5013; its first download is answered 404.
    const qint64 id = 5013;
    const QString key = QString::number(id);
    env.startService().setFailure("/api/voter/center", TestService::Failure::NotFound);
    LocalSave::set(QStringLiteral("accessToken"), QStringLiteral("vlm-contributor-8b24f06e15"));
    const auto stored = [] {
        QFile f(LocalSave::preferencesPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = stored();
    ScreenStack stack;
    ScreenStack::setCurrent(&stack);
    auto *screen = new QObject; // the stack's to delete
    stack.push(screen);
    RecordingFeedback feedback;
    auto load = [&] {
        VoterListLoader loader(id, factory.openDatabaseForCenter(key));
        loader.setContext(screen);
        loader.setOnlineCheck([] { return true; });
        loader.setUserIdSource([] { return nlohmann::json(42); });
        bool finished = false;
        QObject::connect(&loader, &VoterListLoader::loadFinished, [&] { finished = true; });
        loader.loadVoterDataOfCenter();
        return waitUntil([&] { return finished; });
    };
    ASSERT_TRUE(load());
    EXPECT_FALSE(factory.databaseFileExists(key)); // the file the opening made went with the failed download
    EXPECT_FALSE(checkIfDataSaved(key, factory));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(feedback.alerts.size(), 1u);

    // The good reply afterwards stores the roll, and then the centre is downloaded.
    env.service->clearFailures();
    ASSERT_TRUE(load());
    EXPECT_TRUE(checkIfDataSaved(key, factory));
    EXPECT_TRUE(LocalSave::get(VoterListLoader::downloadedTimeKey(id)).has_value());
    ScreenStack::setCurrent(nullptr);
}

// A centre kept in several files: SQLite counts each voter (its id in its seat) once across
// them, whether a file is held open or not, also under a name a URI would read as options,
// and no file it reads changes or gets anything beside it.
TEST_F(CenterFilesTest, DistinctVotersCountsEachVoterOnceAcrossFilesAndChangesNone)
{
    const QString id = QStringLiteral("5012");
    // Reaches SQLite only as a bound, encoded parameter; read as a URI it would open the
    // file read-write under another name.
    const QString odd = QStringLiteral("NK1-5012 #x?mode=rwc&cache=shared%41");
    const QString seat = QStringLiteral("GZ2-5012");
    factory.openDatabaseForCenter(id)->insertVotersBatch(centre(30, 1, id)); // voters 1 to 30
    factory.openDatabaseForCenter(odd)->insertVotersBatch(centre(25, 21, id)); // 21 to 45: ten shared
    auto otherSeat = centre(5, 1, id);
    for (VoterModel &v : otherSeat)
        v.constituencyId = QStringLiteral("177"); // the same ids in another seat are other voters
    factory.openDatabaseForCenter(seat)->insertVotersBatch(otherSeat);
    factory.openDatabaseForCenter(seat)->insertVotersBatch(centre(4, 500, QStringLiteral("6101")));
    factory.closeDatabaseForCenter(odd);
    factory.closeDatabaseForCenter(seat);

    const QDir folder(QFileInfo(fileOf(id)).absolutePath());
    const QStringList namesBefore = folder.entryList(QDir::Files, QDir::Name);
    const auto bytesOf = [](const QString &key) {
        QFile file(CenterDatabaseFactory::_dbFile(key));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray oddBefore = bytesOf(odd);
    const QByteArray seatBefore = bytesOf(seat);

    const struct {
        QStringList keys;
        qint64 voters;
    } cases[] = {
        {{id}, 30},
        {{id, odd}, 45},
        {{odd, id}, 45},
        {{odd, seat}, 30},
        {{id, odd, seat}, 50},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CenterFiles::distinctVoters(c.keys, id, factory), c.voters) << c.keys.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), namesBefore);
    EXPECT_EQ(bytesOf(odd), oddBefore);
    EXPECT_EQ(bytesOf(seat), seatBefore);
    factory.closeAll();
    EXPECT_EQ(CenterFiles::distinctVoters({id, odd}, id, factory), 45) << "every file closed";

    // A file missing or no database fails the count (the scan then counts per file).
    EXPECT_THROW(CenterFiles::distinctVoters({id, QStringLiteral("7001")}, id, factory), SqlError);
    ASSERT_TRUE(writeFile(fileOf(QStringLiteral("junk")), "not a database at all, just bytes"));
    EXPECT_THROW(CenterFiles::distinctVoters({id, QStringLiteral("junk")}, id, factory), SqlError);
}
