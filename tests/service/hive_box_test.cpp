// The box file: crash recovery, compaction, the lock, queued writes and failed writes.
#include "service/hive_box.h"
#include "support/hive_bytes.h"
#include "support/message_log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using nlohmann::json;
using namespace hive_bytes;

namespace {

using Entries = std::map<QString, json>;

// Copies every entry, so the snapshot stays valid after the box changes or closes. The lookup can
// be dereferenced because the key was just listed by the box.
Entries entriesOf(const HiveBox &box)
{
    Entries e;
    for (const QString &key : box.keys())
        e[key] = *box.find(key);
    return e;
}

// Gives each test its own folder, so no box file carries over. A box opened in a test body is
// destroyed before the folder is removed.
class HiveBoxFile : public ::testing::Test
{
public:
    QTemporaryDir dir;
    QString file(const char *extension) const { return dir.path() + "/velmora_db" + extension; }
    QString hivePath() const { return file(".hive"); }
    // The box closes when the pointer is reset or goes out of scope. That has to happen before
    // another open(), because the lock allows just one at a time.
    std::unique_ptr<HiveBox> open() { return HiveBox::open(dir.path(), "velmora_db"); }
};

// A box of five committed frames (one of them a replacement, one a delete) and what
// the entries are after each frame.
struct Committed {
    QByteArray bytes;
    std::vector<qint64> starts; // where each frame begins; the last element is the file size
    // Both vectors hold one element more than there are frames. Frame k fills the bytes from
    // starts[k] up to starts[k+1], and after[k] is what remains if it is lost.
    std::vector<Entries> after; // after[k]: the entries once frames 0..k-1 are applied
};

Committed writeCommittedBox(HiveBoxFile &t)
{
    Committed c;
    auto box = t.open();
    c.after.push_back({});
    c.starts.push_back(0);
    // Flushing after each change puts exactly one frame in the file per step, so the file size
    // then is where the next frame begins.
    auto step = [&](auto change) {
        change(*box);
        box->flush();
        c.after.push_back(entriesOf(*box));
        c.starts.push_back(QFileInfo(t.hivePath()).size());
    };
    step([](HiveBox &b) { b.put("lookup", json::array({json{{"id", 30}, {"name", "ঢাকা"}}})); });
    step([](HiveBox &b) { b.put("treeJson", json{{"level", "country"}, {"share", 41.5}}); });
    step([](HiveBox &b) { b.put("myContributorAreas", nullptr); });
    // Supersedes the first frame, and the remove below supersedes the second. Two are far too few
    // for compaction, which would rewrite the file and make the recorded offsets useless.
    step([](HiveBox &b) { b.put("lookup", json::array({1, 2.5, "তিন"})); });
    step([](HiveBox &b) { b.remove("treeJson"); });
    // Releases the lock too, so that the caller can open the same box again.
    box.reset();
    c.bytes = readFile(t.hivePath());
    return c;
}

} // namespace

TEST_F(HiveBoxFile, AMissingBoxIsCreatedEmptyWithItsLockFile)
{
    auto box = open();
    EXPECT_EQ(box->length(), 0);
    EXPECT_TRUE(QFileInfo::exists(hivePath()));
    // An empty box has no header; the first frame starts at byte 0.
    EXPECT_EQ(QFileInfo(hivePath()).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(file(".lock")));
    EXPECT_FALSE(QFileInfo::exists(file(".hivec")));
}

// Property: whatever the damage in one frame (the file cut anywhere inside the last
// frame, or any single byte changed anywhere), the box opens with every frame before
// the damaged one intact and the file ends where the damaged frame began.
TEST_F(HiveBoxFile, DamagedFramesAreCutOffAndEveryEarlierFrameSurvives)
{
    const Committed c = writeCommittedBox(*this);
    const int frames = int(c.starts.size()) - 1;
    const qint64 lastStart = c.starts[frames - 1];

    // Begins with the cut exactly between two frames. That file is whole, just shorter, so no
    // recovery message is expected there, but one is for every longer cut.
    for (qint64 cut = lastStart; cut < c.bytes.size(); ++cut) {
        ASSERT_TRUE(writeFile(hivePath(), c.bytes.left(cut)));
        // Created before the box so that it sees the messages of this opening.
        MessageLog log;
        auto box = open();
        EXPECT_EQ(entriesOf(*box), c.after[frames - 1]) << "cut at " << cut;
        EXPECT_EQ(QFileInfo(hivePath()).size(), lastStart) << "cut at " << cut;
        EXPECT_EQ(log.has("Recovering corrupted box."), cut > lastStart) << "cut at " << cut;
    }

    for (qint64 pos = 0; pos < c.bytes.size(); ++pos) {
        int damaged = 0;
        // Finds the frame that holds this byte. The last start equals the file size and pos is
        // below it, so the search ends in time.
        while (c.starts[damaged + 1] <= pos)
            ++damaged;
        // Flips the lowest bit, the highest bit or all eight. None of the masks is zero, so the
        // byte really changes.
        for (const char mask : {'\x01', '\x80', '\xff'}) {
            QByteArray bytes = c.bytes;
            bytes[pos] = char(bytes[pos] ^ mask);
            ASSERT_TRUE(writeFile(hivePath(), bytes));
            MessageLog log;
            auto box = open();
            EXPECT_EQ(entriesOf(*box), c.after[damaged]) << "byte " << pos << " ^ " << int(quint8(mask));
            // Damage in one frame also costs the undamaged frames behind it: reading stops there
            // and the file is cut at that frame's start.
            EXPECT_EQ(readFile(hivePath()), c.bytes.left(c.starts[damaged])) << "byte " << pos;
            EXPECT_TRUE(log.has("Recovering corrupted box.")) << "byte " << pos;
        }
    }
}

TEST_F(HiveBoxFile, WritesAfterARepairContinueWhereTheDamageWasCut)
{
    const Committed c = writeCommittedBox(*this);
    // The explicit length keeps the zero byte, which would otherwise end the literal.
    ASSERT_TRUE(writeFile(hivePath(), c.bytes + QByteArray("\x07\x00", 2))); // two stray bytes
    {
        // Opening cuts the stray bytes off; leaving this block closes the box and writes the
        // queued entry in their place.
        auto box = open();
        box->put("allConstituencies", json::array({"ঢাকা-১"}));
    }
    MessageLog log;
    auto box = open();
    EXPECT_FALSE(log.has("Recovering corrupted box."));
    Entries expected = c.after.back();
    expected["allConstituencies"] = json::array({"ঢাকা-১"});
    EXPECT_EQ(entriesOf(*box), expected);
}

TEST_F(HiveBoxFile, SixtyTwoWritesOfOneKeyCompactTheFileToOneFrame)
{
    auto box = open();
    // The number in both fields makes each version different, so a stale one would be noticed.
    auto value = [](int i) { return json::array({i, "সংস্করণ " + std::to_string(i)}); };
    qint64 sum = 0;
    for (int i = 1; i <= 61; ++i) {
        box->put("lookup", value(i));
        box->flush();
        const json v = value(i);
        // Adds up the encoded frames to predict the size of a file in which nothing has been
        // dropped yet.
        sum += HiveFrame::encode(std::string("lookup"), &v).size();
    }
    EXPECT_EQ(QFileInfo(hivePath()).size(), sum) << "61 writes: 60 superseded frames are not yet enough";
    // The first write created the key, and the 60 after it each superseded one frame.
    EXPECT_EQ(box->deletedEntries(), 60);

    box->put("lookup", value(62)); // the 61st replacement
    box->flush();
    const json last = value(62);
    EXPECT_EQ(readFile(hivePath()), HiveFrame::encode(std::string("lookup"), &last));
    EXPECT_EQ(box->deletedEntries(), 0);
    EXPECT_FALSE(QFileInfo::exists(file(".hivec")));

    // Shows that appending goes on in the compacted file at its new, much smaller end.
    box->put("treeJson", json::object()); // appended after the compacted frame
    // Needed before the next line: open() runs before the old pointer is replaced, and would fail
    // while the old box still holds the lock.
    box.reset();
    box = open();
    EXPECT_EQ(*box->find("lookup"), last);
    EXPECT_EQ(*box->find("treeJson"), json::object());
    EXPECT_EQ(box->deletedEntries(), 0);
}

TEST_F(HiveBoxFile, CompactionCopiesLiveFramesByteForByteInFileOrder)
{
    // A number-key frame this program never writes, then two text keys.
    const QByteArray numberFrame = frame(fromHex("00 05000000 04 01000000 7a"));
    // Written before the box opens, so that the box has to load this frame and later copy it
    // without being able to encode it again itself.
    ASSERT_TRUE(writeFile(hivePath(), numberFrame));
    auto box = open();
    const json tree{{"level", "country"}};
    box->put("treeJson", tree);
    box->put("lookup", json::array());
    box->flush();
    const QByteArray treeFrame = HiveFrame::encode(std::string("treeJson"), &tree);
    // "lookup" superseded 61 times: with 3 live entries, 61 / 3 > 0.15.
    for (int i = 0; i < 61; ++i)
        box->put("lookup", json::array({i}));
    box->flush();
    // The first empty list and the values 0 to 59 make 61 superseded entries, so compaction comes
    // with the last write and keeps the value 60.
    const json last = json::array({60});
    // The lookup frame comes last because its surviving version was written last. Hex text makes a
    // differing byte easy to find.
    EXPECT_EQ(readFile(hivePath()).toHex(' ').toStdString(),
              QByteArray(numberFrame + treeFrame + HiveFrame::encode(std::string("lookup"), &last)).toHex(' ').toStdString());
}

TEST_F(HiveBoxFile, ARemovedKeyCountsTowardsCompactionAndStaysRemoved)
{
    auto box = open();
    // Each pair adds two frames but counts once: the remove supersedes the entry, and its own
    // frame is not counted.
    auto pair = [&](int i) {
        box->put("treeJson", json(i)); // new: supersedes nothing
        box->remove("treeJson");       // supersedes the entry
        box->flush();
    };
    for (int i = 0; i < 60; ++i)
        pair(i);
    EXPECT_EQ(box->deletedEntries(), 60);
    EXPECT_GT(QFileInfo(hivePath()).size(), 0);
    pair(60);
    EXPECT_EQ(box->deletedEntries(), 0) << "the 61st superseded entry compacts, with no live entry left";
    EXPECT_EQ(QFileInfo(hivePath()).size(), 0);
    box.reset();
    // The removing frames are gone from the file as well, so this checks that the old entries did
    // not come back with them.
    EXPECT_EQ(open()->length(), 0);
}

TEST_F(HiveBoxFile, ALeftoverCompactionFileBesideTheBoxIsDeleted)
{
    // The box holds "a" and the leftover file "b", so the value read shows which file was used.
    const QByteArray box = frame(textKey("lookup") + fromHex("04 01000000 61"));
    ASSERT_TRUE(writeFile(hivePath(), box));
    // Cut to 9 bytes, like a compaction stopped halfway. While the box file exists it is the one
    // that counts, and the other is deleted.
    ASSERT_TRUE(writeFile(file(".hivec"), frame(textKey("lookup") + fromHex("04 01000000 62")).left(9)));
    MessageLog log;
    auto opened = open();
    EXPECT_EQ(*opened->find("lookup"), json("a"));
    EXPECT_FALSE(QFileInfo::exists(file(".hivec")));
    EXPECT_EQ(readFile(hivePath()), box);
    EXPECT_FALSE(log.has("Restoring compacted file."));
}

TEST_F(HiveBoxFile, ALoneCompactionFileBecomesTheBox)
{
    // Without a box file, this whole compacted file is the sole copy of the data, so it has to be
    // taken over, not deleted.
    const QByteArray compacted = frame(textKey("lookup") + fromHex("04 01000000 62"));
    ASSERT_TRUE(writeFile(file(".hivec"), compacted));
    MessageLog log;
    auto opened = open();
    EXPECT_TRUE(log.has("Restoring compacted file."));
    EXPECT_EQ(*opened->find("lookup"), json("b"));
    EXPECT_FALSE(QFileInfo::exists(file(".hivec")));
    EXPECT_EQ(readFile(hivePath()), compacted);
}

TEST_F(HiveBoxFile, ASecondOpeningOfTheSameBoxFails)
{
    auto first = open();
    // Caught by hand because the message is checked too, not just the type.
    try {
        open();
        ADD_FAILURE() << "opened twice";
    } catch (const HiveError &e) {
        EXPECT_NE(std::string(e.what()).find("locked by another process"), std::string::npos) << e.what();
    }
    // The failed second opening must leave the first box able to write.
    first->put("lookup", json(1));
    first.reset(); // closing releases the lock
    EXPECT_EQ(*open()->find("lookup"), json(1));
}

TEST_F(HiveBoxFile, AnotherProcessCannotTakeTheLockWhileTheBoxIsOpen)
{
    // A separate program makes the attempt, so the lock is tested between processes and not just
    // inside this one.
    const QString flock = QStandardPaths::findExecutable("flock");
    if (flock.isEmpty())
        GTEST_SKIP() << "no flock(1) here";
    // With -n the program does not wait: it exits with 1 if the lock is held, and otherwise runs
    // "true" and exits with 0.
    auto tryLock = [&] { return QProcess::execute(flock, {"-n", file(".lock"), "true"}); };
    {
        auto box = open();
        EXPECT_EQ(tryLock(), 1);
    }
    EXPECT_EQ(tryLock(), 0);
}

TEST_F(HiveBoxFile, ChangesAreInMemoryAtOnceAndWrittenInOrderOnTheNextTurnOfTheEventLoop)
{
    auto box = open();
    box->put("lookup", json("first"));
    box->put("lookup", json("second"));
    box->put("treeJson", json(1));
    EXPECT_EQ(*box->find("lookup"), json("second"));
    // The superseded first value stays in the queue, so all three changes reach the file.
    EXPECT_EQ(box->queuedWrites(), 3);
    EXPECT_EQ(QFileInfo(hivePath()).size(), 0);

    // No flush() here: the event loop alone has to trigger the writes.
    QCoreApplication::processEvents();
    EXPECT_EQ(box->queuedWrites(), 0);
    const json first("first"), second("second"), one(1);
    EXPECT_EQ(readFile(hivePath()), QByteArray(HiveFrame::encode(std::string("lookup"), &first)
                                               + HiveFrame::encode(std::string("lookup"), &second)
                                               + HiveFrame::encode(std::string("treeJson"), &one)));
}

TEST_F(HiveBoxFile, ClosingWritesWhatIsStillQueued)
{
    // The temporary box is destroyed at the end of this statement, before the next one opens the
    // file again.
    open()->put("lookup", json::array({"বরিশাল"}));
    EXPECT_EQ(*open()->find("lookup"), json::array({"বরিশাল"}));
}

// A write that does not reach the file whole is cut off again and its change undone;
// the writes after it go on from where it began.
TEST_F(HiveBoxFile, AFailedWriteIsUndoneInMemoryAndCutOffTheFile)
{
    struct Case {
        const char *what;
        std::vector<bool> fails;   // per queued write
        json lookup;               // "lookup" afterwards (null: absent)
        json tree;                 // "treeJson" afterwards (null: absent)
    };
    // Queued: lookup = 2, lookup = 3, treeJson = "t"; "lookup" was 1 before.
    const Case cases[] = {
        {"first of two changes of a key fails", {true, false, false}, json(3), json("t")},
        {"second of two changes of a key fails", {false, true, false}, json(2), json("t")},
        {"both changes of a key fail", {true, true, false}, json(1), json("t")},
        {"a new key fails", {false, false, true}, json(3), nullptr},
        {"every write fails", {true, true, true}, json(1), nullptr},
    };
    for (const Case &c : cases) {
        // The cases share one folder, so each has to start without the file of the one before.
        // That box is already closed here.
        QFile::remove(hivePath());
        {
            auto box = open();
            box->put("lookup", json(1));
            // The starting value must be in the file before the fault is set, or its write would
            // use up the first flag.
            box->flush();
            size_t n = 0;
            // Gets the size of a frame and returns how many of its bytes to write; half of them
            // leaves a broken frame behind. Each write takes the next flag, so there must be a
            // flag for each of the three queued writes.
            box->setWriteFault([&](qint64 size) { return c.fails[n++] ? size / 2 : size; });
            MessageLog log;
            box->put("lookup", json(2));
            box->put("lookup", json(3));
            box->put("treeJson", json("t"));
            box->flush();
            // The fault refers to n, which is destroyed before the box, so it has to be gone
            // before the box closes.
            box->setWriteFault(nullptr);
            // Undoing must respect the neighbouring writes. If writing 2 fails and 3 succeeds, the
            // value stays 3; if 3 fails, it returns to 2; if both fail, it returns to the 1
            // already in the file.
            EXPECT_EQ(box->find("lookup") ? *box->find("lookup") : json(), c.lookup) << c.what;
            EXPECT_EQ(box->find("treeJson") ? *box->find("treeJson") : json(), c.tree) << c.what;
            EXPECT_TRUE(log.mentions("writing the entry")) << c.what;
        }
        MessageLog log;
        auto box = open();
        EXPECT_FALSE(log.has("Recovering corrupted box.")) << c.what << ": no partial frame left behind";
        // After reopening, the file must give the same values that memory had after the failures.
        EXPECT_EQ(box->find("lookup") ? *box->find("lookup") : json(), c.lookup) << c.what;
        EXPECT_EQ(box->find("treeJson") ? *box->find("treeJson") : json(), c.tree) << c.what;
    }
}

TEST_F(HiveBoxFile, AFailedRemoveBringsTheEntryBack)
{
    auto box = open();
    box->put("myContributorAreas", json::array({json{{"areaCode", "1201"}}}));
    box->flush();
    // Not one byte is written, so there is nothing to cut off and just the change in memory has to
    // be undone.
    box->setWriteFault([](qint64) { return 0; });
    box->remove("myContributorAreas");
    // The removal shows at once, before its write has been tried; flush() then fails and restores
    // the entry.
    EXPECT_EQ(box->find("myContributorAreas"), nullptr);
    box->flush();
    // Ends the test if the entry is absent, because the next line dereferences the pointer.
    ASSERT_NE(box->find("myContributorAreas"), nullptr);
    EXPECT_EQ(*box->find("myContributorAreas"), json::array({json{{"areaCode", "1201"}}}));
}
