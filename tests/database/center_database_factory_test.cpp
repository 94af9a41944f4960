/*
 * Exercises the factory that hands out one shared database per centre key, against real SQLite
 * files below a test root. The tests follow a key through opening, sharing, closing and reopening,
 * and check after refused or failed openings what is left in the factory and on disk. The
 * concurrent cases use the opening hook, the count of waiting requests and promises to hold one
 * thread at a known point while another arrives. In those tests the order of waiting and releasing
 * matters, since a wrong order could hang them or let them pass without the overlap they are
 * about.
 */
#include "database/center_database_factory.h"
#include "support/test_env.h"
#include "voter_samples.h"

#include <QDir>
#include <QDirIterator>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace voter_samples;

namespace {

// Every file below the test root, relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    // Hidden and system files are listed too, so that a stray file can't go unnoticed. Folders are
    // not listed.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, and callers compare the list with a fixed one.
    out.sort();
    return out;
}

// Spins (without sleeping for long) until `done` holds; false after a generous limit.
bool eventually(const std::function<bool()> &done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        // The limit turns a condition that never comes true into a failed expectation instead of a
        // hanging test.
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

// The environment is declared before the factory, so it is set up first and outlives the factory
// when the members are destroyed in reverse. Each test gets a fresh pair.
class CenterDatabaseFactoryTest : public ::testing::Test
{
protected:
    // Spells the file name out instead of asking the factory, so a change in naming makes the
    // tests fail.
    QString fileOf(const QString &key) const { return QDir(Paths::documents()).filePath("center_" + key + ".sqlite"); }

    TestEnv env;
    CenterDatabaseFactory factory;
};

TEST_F(CenterDatabaseFactoryTest, OpensAndSharesOneDatabasePerKey)
{
    EXPECT_FALSE(factory.databaseFileExists(QStringLiteral("101")));
    // Asking for an open database doesn't open one.
    EXPECT_EQ(factory.getOpenDatabaseForCenter(QStringLiteral("101")), nullptr);

    auto db = factory.openDatabaseForCenter(QStringLiteral("101"));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->state(), SqlDatabase::State::Connected); // the probe ran
    EXPECT_TRUE(factory.databaseFileExists(QStringLiteral("101")));
    EXPECT_EQ(userVersion(fileOf(QStringLiteral("101"))), 2);
    EXPECT_TRUE(hasTable(fileOf(QStringLiteral("101")), "voters"));
    EXPECT_FALSE(hasTable(fileOf(QStringLiteral("101")), "__probe"));

    EXPECT_EQ(factory.openDatabaseForCenter(QStringLiteral("101")), db);
    EXPECT_EQ(factory.getOpenDatabaseForCenter(QStringLiteral("101")), db);
    EXPECT_NE(factory.openDatabaseForCenter(QStringLiteral("CA-0412")), db);
    EXPECT_EQ(factory.openKeys(), (std::vector<QString>{"101", "CA-0412"}));
}

TEST_F(CenterDatabaseFactoryTest, SimultaneousOpensShareOneOpening)
{
    std::atomic<int> openings{0};
    std::future<std::shared_ptr<VoterDatabase>> second;
    bool secondWaited = false;
    bool noneWhileOpening = false;
    // The hook runs in the middle of an opening and calls back into the factory, also from a
    // second thread. The factory therefore has to stay usable for others while a key is being
    // opened.
    factory.setOpeningHook([&](const QString &key) {
        ++openings;
        noneWhileOpening = factory.getOpenDatabaseForCenter(key) == nullptr; // only being opened
        // A second request arrives while this opening is still running.
        second = std::async(std::launch::async, [&] { return factory.openDatabaseForCenter(key); });
        // Holds the first opening until the second request is counted as waiting. Without this the
        // second could arrive after the opening had finished and simply receive the open database,
        // which would not show that openings are shared.
        secondWaited = eventually([&] { return factory.waitingRequests(key) == 1; });
    });

    auto first = factory.openDatabaseForCenter(QStringLiteral("205"));
    EXPECT_TRUE(secondWaited);
    EXPECT_EQ(second.get(), first);
    EXPECT_EQ(openings, 1);
    EXPECT_TRUE(noneWhileOpening);
    // One database, with the companions of its write-ahead log.
    EXPECT_EQ(filesUnder(env.root()), (QStringList{QStringLiteral("documents/center_205.sqlite"),
                                                   QStringLiteral("documents/center_205.sqlite-shm"),
                                                   QStringLiteral("documents/center_205.sqlite-wal")}));
}

TEST_F(CenterDatabaseFactoryTest, FailedOpeningIsSharedAndNotKept)
{
    int openings = 0;
    std::future<std::shared_ptr<VoterDatabase>> second;
    factory.setOpeningHook([&](const QString &key) {
        // The first opening fails and later ones go through, so the same hook serves the retry at
        // the end.
        if (++openings > 1)
            return;
        second = std::async(std::launch::async, [&] { return factory.openDatabaseForCenter(key); });
        // Gives the second request time to join before the failure, so that it receives this
        // exception instead of starting an opening of its own.
        eventually([&] { return factory.waitingRequests(key) == 1; });
        throw std::runtime_error("documents folder gone");
    });

    EXPECT_THROW(factory.openDatabaseForCenter(QStringLiteral("205")), std::runtime_error);
    try {
        second.get();
        ADD_FAILURE() << "the waiting request should get the same failure";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "documents folder gone");
    }
    EXPECT_EQ(factory.getOpenDatabaseForCenter(QStringLiteral("205")), nullptr);

    auto db = factory.openDatabaseForCenter(QStringLiteral("205")); // tried again
    EXPECT_TRUE(db);
    // One failed opening for both requests and one for the retry. A third would mean that the
    // waiting request had opened for itself.
    EXPECT_EQ(openings, 2);
}

TEST_F(CenterDatabaseFactoryTest, RefusedKeysTouchNothing)
{
    // An empty key, path separators of both kinds, colons as in drive or stream names, and control
    // characters, including a zero in the middle and 0x85 beyond ASCII.
    const QString keys[] = {QString(),
                            QStringLiteral("../101"),
                            QStringLiteral("a/b"),
                            QStringLiteral("..\\101"),
                            QStringLiteral("C:"),
                            QStringLiteral("101:stream"),
                            QString(QStringLiteral("101")) + QChar(0) + QStringLiteral("x"),
                            QStringLiteral("101\n"),
                            QStringLiteral("\t101"),
                            QString(QChar(0x7f)),
                            QString(QChar(0x85))};
    for (const QString &key : keys) {
        EXPECT_THROW(factory.openDatabaseForCenter(key), CenterKeyError) << key.toStdString();
        // The two queries answer "no" for a refused key, while opening throws.
        EXPECT_FALSE(factory.databaseFileExists(key));
        EXPECT_EQ(factory.getOpenDatabaseForCenter(key), nullptr);
    }
    EXPECT_TRUE(filesUnder(env.root()).isEmpty());
}

TEST_F(CenterDatabaseFactoryTest, PlainButUnusualKeysStayInsideDocuments)
{
    // These contain no separator, colon or control character. Even ".." is harmless as part of a
    // longer name: it gives "center_...sqlite".
    const QString keys[] = {QStringLiteral("'; DROP TABLE voters; --"), QStringLiteral("কেন্দ্র-১০১"),
                            QStringLiteral(".."), QStringLiteral("CA 0412")};
    for (const QString &key : keys) {
        auto db = factory.openDatabaseForCenter(key);
        db->insertVotersBatch(centre(2));
        // The centre id in the rows is independent of the key that names the file. A count of 2
        // for each key also shows that the files don't share rows.
        EXPECT_EQ(db->getVoterCountByCenter(QStringLiteral("101")), 2) << key.toStdString();
        EXPECT_TRUE(QFileInfo(fileOf(key)).isFile()) << key.toStdString();
    }
    for (const QString &file : filesUnder(env.root()))
        EXPECT_TRUE(file.startsWith(QLatin1String("documents/center_"))) << file.toStdString();
}

TEST_F(CenterDatabaseFactoryTest, ClosedDatabaseFailsAndReopeningGivesANewObject)
{
    auto screenHeld = factory.openDatabaseForCenter(QStringLiteral("101"));
    screenHeld->insertVotersBatch(centre(3));

    factory.closeDatabaseForCenter(QStringLiteral("101"));
    factory.closeDatabaseForCenter(QStringLiteral("101"));  // not open: nothing
    factory.closeDatabaseForCenter(QStringLiteral("never")); // never opened: nothing
    EXPECT_EQ(factory.getOpenDatabaseForCenter(QStringLiteral("101")), nullptr);
    // The caller's pointer keeps the object alive, but it is closed for good: this query throws,
    // while updateVoter on the next line reports the failure as false.
    EXPECT_THROW(screenHeld->hasCenterData(QStringLiteral("101")), DatabaseStateError);
    EXPECT_FALSE(screenHeld->updateVoter(voter(1, QStringLiteral("1"))));

    auto reopened = factory.openDatabaseForCenter(QStringLiteral("101"));
    // The old object is still held here, so its address can't have been reused and different
    // pointers do mean different objects.
    EXPECT_NE(reopened, screenHeld);
    EXPECT_EQ(reopened->getVoterCountByCenter(QStringLiteral("101")), 3);
}

TEST_F(CenterDatabaseFactoryTest, FileExistsAfterItsRowsAreDeleted)
{
    auto db = factory.openDatabaseForCenter(QStringLiteral("101"));
    db->insertVotersBatch(centre(2));
    db->deleteVotersByCenter(QStringLiteral("101"));
    factory.closeDatabaseForCenter(QStringLiteral("101"));
    // The answer is about the file, not about its contents.
    EXPECT_TRUE(factory.databaseFileExists(QStringLiteral("101")));
    EXPECT_FALSE(factory.databaseFileExists(QStringLiteral("102")));
    EXPECT_FALSE(QFileInfo::exists(fileOf(QStringLiteral("102")))); // asking created nothing
}

TEST_F(CenterDatabaseFactoryTest, CloseAllClosesWhatWasOpen)
{
    factory.closeAll(); // nothing open: nothing happens

    auto a = factory.openDatabaseForCenter(QStringLiteral("101"));
    auto b = factory.openDatabaseForCenter(QStringLiteral("102"));
    factory.closeAll();
    EXPECT_TRUE(factory.openKeys().empty());
    // The pointers held here keep both objects alive, so their state can still be read after the
    // factory has let go of them.
    EXPECT_EQ(a->state(), SqlDatabase::State::Closed);
    EXPECT_EQ(b->state(), SqlDatabase::State::Closed);

    auto c = factory.openDatabaseForCenter(QStringLiteral("101"));
    EXPECT_EQ(c->state(), SqlDatabase::State::Connected);
}

TEST_F(CenterDatabaseFactoryTest, FailingProbeStillHandsOutTheDatabase)
{
    // SQLite can't open a folder as a database, so the probe fails. The factory still returns the
    // object and keeps it under its key, and the error shows at the first real query.
    QDir().mkpath(fileOf(QStringLiteral("101"))); // a folder where the file belongs
    auto db = factory.openDatabaseForCenter(QStringLiteral("101"));
    ASSERT_TRUE(db);
    EXPECT_EQ(factory.getOpenDatabaseForCenter(QStringLiteral("101")), db);
    EXPECT_FALSE(factory.databaseFileExists(QStringLiteral("101")));
    EXPECT_THROW(db->hasCenterData(QStringLiteral("101")), SqlError);

    // The file opening is tried again at the next statement.
    QDir().rmdir(fileOf(QStringLiteral("101")));
    EXPECT_FALSE(db->hasCenterData(QStringLiteral("101")));
    // The late opening also sets up the schema, as a normal one does.
    EXPECT_EQ(userVersion(fileOf(QStringLiteral("101"))), 2);
}

TEST_F(CenterDatabaseFactoryTest, CloseWaitsForATransactionOnAnotherThread)
{
    auto db = factory.openDatabaseForCenter(QStringLiteral("101"));
    std::promise<void> insideTransaction;
    std::promise<void> release;
    auto writer = std::async(std::launch::async, [&] {
        db->transaction([&] {
            db->insertVotersBatch({}); // transactions do not nest
        });
    });
    // The error thrown inside the transaction travels through the future to this thread. Even an
    // empty batch is refused there.
    EXPECT_THROW(writer.get(), SqlError);

    auto batch = std::async(std::launch::async, [&] {
        db->transaction([&] {
            // Uses a plain statement because insertVotersBatch can't run inside a transaction, as
            // shown above.
            db->customStatement(QStringLiteral("INSERT INTO voters (id, voter_no, center_id) VALUES (?, ?, ?)"),
                                {qint64(1), QStringLiteral("1993751"), QStringLiteral("101")});
            insideTransaction.set_value();
            // Keeps the transaction open, with its row written but not committed, until the test
            // releases it.
            release.get_future().wait();
        });
    });
    // The closing thread may start only once the transaction is running; otherwise the close could
    // come first and have nothing to wait for.
    insideTransaction.get_future().wait();
    std::atomic<bool> closed{false};
    auto closer = std::async(std::launch::async, [&] {
        factory.closeDatabaseForCenter(QStringLiteral("101"));
        closed = true;
    });
    // The key leaves the factory at once, but the close itself waits for the commit.
    EXPECT_TRUE(eventually([&] { return factory.getOpenDatabaseForCenter(QStringLiteral("101")) == nullptr; }));
    EXPECT_FALSE(closed);
    // Has to come before the two get() calls: the batch waits for this signal and the closer waits
    // for the batch, so the test would hang the other way round.
    release.set_value();
    batch.get();
    closer.get();
    EXPECT_EQ(db->state(), SqlDatabase::State::Closed);
    // The row was committed before the close, so the reopened file has it.
    EXPECT_EQ(factory.openDatabaseForCenter(QStringLiteral("101"))->getVoterCountByCenter(QStringLiteral("101")), 1);
}
