/*
 * Checks how Print cuts long text into chunks, which lines reach which channel, and how the
 * throttled printer holds back a burst. The channel tests first build a Captured, which installs
 * its own sink and stores each line together with its channel; the checks then read the lines back
 * per channel. The sink and the throttle pause belong to the whole process, so they are put back
 * when Captured dies. Throttled lines that were held back arrive through a timer, so those tests
 * keep the event loop turning until nothing is pending.
 */
#include "service/print.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The sink keeps a pointer to this object, so it must stay in place for as long as anything
// prints. A second Captured built meanwhile would take the sink over from the first.
struct Captured {
    std::vector<std::pair<Print::Channel, QString>> lines;
    Captured()
    {
        Print::setSink([this](Print::Channel c, const QString &t) { lines.emplace_back(c, t); });
    }
    ~Captured()
    {
        // The sink goes before the vector it writes to is destroyed. The pause is set back too, or
        // the few milliseconds chosen by one test would carry over into the next.
        Print::setSink({});
        Print::setThrottlePause(std::chrono::milliseconds(1000));
    }
    QStringList of(Print::Channel c) const
    {
        QStringList out;
        for (const auto &[ch, t] : lines)
            if (ch == c)
                out.append(t);
        return out;
    }
};

} // namespace

TEST(PrintChunks, CutsIntoChunksOfAtMost800)
{
    struct Case {
        int length;
        std::vector<int> sizes;
    };
    const std::vector<Case> cases = {
        {0, {}}, {1, {1}}, {800, {800}}, {801, {800, 1}}, {1801, {800, 800, 201}}, {2400, {800, 800, 800}},
    };
    for (const Case &c : cases) {
        QString text;
        // The letters cycle with period 26, which does not divide 800: chunk 0 starts with 'a',
        // chunk 1 with 'u' (800 % 26 = 20). Swapped or repeated chunks would therefore show in the
        // joined text.
        for (int i = 0; i < c.length; ++i)
            text.append(QChar(u'a' + i % 26));
        const QStringList chunks = Print::chunks(text);
        ASSERT_EQ(chunks.size(), qsizetype(c.sizes.size())) << c.length;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(chunks[qsizetype(i)].size(), c.sizes[i]) << c.length;
        EXPECT_EQ(chunks.join(QString()), text);
    }
}

TEST(PrintChunks, LineBreaksAreOrdinaryCharacters)
{
    // 803 units in all. The cut at 800 falls between the two line breaks, so the first chunk ends
    // with one and the second starts with the other; neither is dropped or used as a better place
    // to cut.
    const QString text = QString(799, u'x') + QStringLiteral("\n\nyy");
    const QStringList chunks = Print::chunks(text);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0], QString(799, u'x') + QStringLiteral("\n"));
    EXPECT_EQ(chunks[1], QStringLiteral("\nyy"));
}

TEST(PrintChunks, NeverSplitsASurrogatePair)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\x84"); // two UTF-16 units
    // The pair takes positions 799 and 800, so a plain cut at 800 would leave half of it on each
    // side. The first chunk stops one unit early instead and the second holds 2 + 1 units.
    const QString text = QString(799, u'x') + emoji + QStringLiteral("z");
    const QStringList chunks = Print::chunks(text);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0].size(), 799);
    EXPECT_EQ(chunks[1], emoji + QStringLiteral("z"));
}

TEST(PrintChannels, DebugLinesOnlyInDebugBuilds)
{
    Captured cap;
    Print::console(QStringLiteral("banner"));
    Print::debug(QStringLiteral("request line"));
    // 1801 characters give chunks of 800, 800 and 201, which with the request line makes the four
    // debug lines expected below.
    Print::longText(QString(1801, u'q'));
    EXPECT_EQ(cap.of(Print::Channel::console), QStringList{QStringLiteral("banner")});
    const QStringList debug = cap.of(Print::Channel::debug);
    if constexpr (Print::debugBuild) {
        ASSERT_EQ(debug.size(), 4);
        EXPECT_EQ(debug[0], QStringLiteral("request line"));
        EXPECT_EQ(debug[1].size(), 800);
        EXPECT_EQ(debug[2].size(), 800);
        EXPECT_EQ(debug[3].size(), 201);
    } else {
        EXPECT_TRUE(debug.isEmpty());
    }
}

TEST(PrintChannels, ThrottledPrinterWritesInEveryBuildAndHoldsBackABurst)
{
    Captured cap;
    // The wait that follows is longer than this pause. Without it, output counted against an
    // earlier test's window would shrink the first burst.
    Print::setThrottlePause(std::chrono::milliseconds(30));
    // Let any earlier window run out.
    QTest::qWait(40);
    const QString line(1000, u'l');
    for (int i = 0; i < 20; ++i)
        Print::throttled(line + QString::number(i));
    // About 12 KB go out at once, the rest after the pause, in order.
    const qsizetype first = cap.of(Print::Channel::throttled).size();
    // Each line has 1001 or 1002 characters, so about twelve fit; the range leaves room for how a
    // line's size is counted.
    EXPECT_GE(first, 11);
    EXPECT_LE(first, 13);
    EXPECT_GT(Print::throttledPending(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(Print::throttledPending(), 0, 2000);
    const QStringList all = cap.of(Print::Channel::throttled);
    ASSERT_EQ(all.size(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(all[i].endsWith(QString::number(i))) << i;
}

TEST(PrintChannels, ThrottledTextIsWrittenLineByLine)
{
    Captured cap;
    Print::throttled(QStringLiteral("Error generating PDF: x\nsecond"));
    EXPECT_EQ(cap.of(Print::Channel::throttled),
              (QStringList{QStringLiteral("Error generating PDF: x"), QStringLiteral("second")}));
}

// Readers on worker threads print while the UI thread does: no line is lost or torn, each
// thread's lines keep their order, and a burst held back by a worker goes out after the pause
// (its timer runs on the application's thread; the worker has no event loop).
TEST(PrintChannels, ThrottledLinesFromManyThreadsAllArriveInTheirOrder)
{
    Captured cap;
    Print::setThrottlePause(std::chrono::milliseconds(20));
    QTest::qWait(30);
    constexpr int threads = 8;
    constexpr int lines = 300;
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([w] {
            for (int i = 0; i < lines; ++i)
                Print::throttled(QStringLiteral("worker %1 line %2 ").arg(w).arg(i) + QString(40, u'x'));
        });
    for (int i = 0; i < lines; ++i)
        Print::throttled(QStringLiteral("ui line %1").arg(i));
    // Joined before the wait: while workers still print, the pending count could touch zero with
    // more lines to come.
    for (std::thread &t : workers)
        t.join();
    QTRY_COMPARE_WITH_TIMEOUT(Print::throttledPending(), 0, 10000);

    const QStringList all = cap.of(Print::Channel::throttled);
    ASSERT_EQ(all.size(), (threads + 1) * lines);
    // Workers may interleave freely, so order is checked per worker: next[w] is the line number
    // due from worker w.
    std::vector<int> next(threads, 0);
    int nextUi = 0;
    for (const QString &line : all) {
        if (line.startsWith(QStringLiteral("ui line "))) {
            EXPECT_EQ(line, QStringLiteral("ui line %1").arg(nextUi++));
            continue;
        }
        const QStringList words = line.split(u' ');
        ASSERT_GE(words.size(), 4) << line.toStdString();
        const int w = words[1].toInt();
        ASSERT_TRUE(w >= 0 && w < threads) << line.toStdString();
        // The whole text is compared, the forty trailing x included, so a torn or mixed line fails
        // as well as one out of turn.
        EXPECT_EQ(line, QStringLiteral("worker %1 line %2 ").arg(w).arg(next[size_t(w)]++) + QString(40, u'x'));
    }
    EXPECT_EQ(nextUi, lines);
}
