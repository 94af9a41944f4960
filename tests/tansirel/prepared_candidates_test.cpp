/*
 * Checks that searching a list prepared once gives the same outcome as searching the items
 * directly, errors included, and that the ranking's minimum run time is slept. Both kinds of
 * search go through one helper that runs an event loop until the callback delivers, so they differ
 * only in the call under test. The comparing tests hold a guard that replaces the process-wide
 * clock source; the last test measures real time and relies on that source having been put back.
 */
#include "tansirel/prepared_candidates.h"
#include "tansirel/tansirel.h"

#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <optional>
#include <stdexcept>

namespace {

struct Person {
    int id = 0;
    QString name;
    QString father;
    // Lets result lists be compared by item. The id takes part, so people with the same name stay
    // distinct and a changed order among equal scores shows.
    friend bool operator==(const Person &, const Person &) = default;
};

const QList<FuzzySelector<Person>> kSelectors = {
    [](const Person &p) { return p.name; },
    [](const Person &p) { return p.father; },
};

using Outcome = SearchOutcome<QList<FuzzyResult<Person>>>;

// Gives nullopt when no callback arrives within five seconds, so a search that never answers fails
// its test instead of hanging it.
template <typename Start>
std::optional<Outcome> waitForOutcome(Start start)
{
    std::optional<Outcome> outcome;
    QEventLoop loop;
    QObject context;
    SearchGeneration generation;
    start(&context, generation.next(), [&](const Outcome &o) {
        outcome = o;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // If start has already called back, its quit came before the loop ran and had no effect;
    // entering the loop then would sit out the whole timeout.
    if (!outcome)
        loop.exec();
    return outcome;
}

std::optional<Outcome> unprepared(const QList<Person> &people, const QString &query,
                                  const QList<FuzzySelector<Person>> &selectors = kSelectors)
{
    return waitForOutcome([&](QObject *context, const SearchTicket &ticket, Tansirel<Person>::ScoresCallback done) {
        Tansirel<Person>::searchWithScores(people, query, selectors, context, ticket, std::move(done));
    });
}

std::optional<Outcome> prepared(const Tansirel<Person>::Prepared &list, const QString &query)
{
    return waitForOutcome([&](QObject *context, const SearchTicket &ticket, Tansirel<Person>::ScoresCallback done) {
        Tansirel<Person>::searchPreparedWithScores(list, query, context, ticket, std::move(done));
    });
}

// Readings a second apart: no padding, the tests stay quick.
std::atomic<qint64> g_now{0};
qint64 leapingClock()
{
    // The atomic addition returns the new value, so concurrent readers get distinct readings. One
    // step of 1000000 us exceeds the 10 ms ceiling on padding, which leaves nothing to wait for.
    return g_now += 1000000;
}

struct NoPadding {
    NoPadding() { RankingClock::setSource(&leapingClock); }
    ~NoPadding()
    {
        // Tasks still on the global pool finish under the leaping clock; resetting first could let
        // one search mix readings of two clocks.
        QThreadPool::globalInstance()->waitForDone();
        RankingClock::reset();
    }
};

// Mixed case, blanks around, Bangla, equal scores and empty fields.
QList<Person> people(int count)
{
    const QString names[] = {QStringLiteral("Rahim Uddin"), QStringLiteral("  RAHIMA Khatun "),
                             QStringLiteral("রহিম উদ্দিন"),     QStringLiteral("Karim"),
                             QString(),                      QStringLiteral("Rahim Udin"),
                             QStringLiteral("ÀLIM Ößer"),    QStringLiteral("rahim uddin")};
    QList<Person> out;
    // Names repeat every 8 people and a blank father falls on every third, so the pair recurs
    // every 24: people 0 and 24 differ only in id and must tie.
    for (int i = 0; i < count; ++i)
        out.append({i, names[i % 8], i % 3 ? QStringLiteral("Abdul Karim") : QStringLiteral("  ")});
    return out;
}

} // namespace

TEST(PreparedCandidates, SameResultsAsSearchingTheItems)
{
    NoPadding noPadding;
    const QString queries[] = {QStringLiteral("Rahim Uddin"), QStringLiteral("  rahima  "), QStringLiteral("রহিম"),
                               QStringLiteral("KARIM"),       QStringLiteral("àlim össer"),  QStringLiteral("zzzz")};
    // Below and from the worker-thread size, and long enough to be scored in slices on
    // several threads (equal scores among them: their order is the list's).
    for (int count : {40, 1200, 3500}) {
        const QList<Person> items = people(count);
        const auto list = PreparedCandidates<Person>::prepare(items, kSelectors);
        ASSERT_EQ(list->size(), count);
        for (const QString &query : queries) {
            SCOPED_TRACE(query.toStdString() + " over " + std::to_string(count));
            const auto expected = unprepared(items, query);
            const auto got = prepared(list, query);
            ASSERT_TRUE(expected && got);
            // Two failed searches with empty lists would otherwise pass as equal.
            EXPECT_FALSE(got->failed());
            EXPECT_EQ(got->results, expected->results); // items, scores and matched texts, in order
        }
    }
}

TEST(PreparedCandidates, TextsAreKeptAsGivenAndNormalised)
{
    const auto list = PreparedCandidates<Person>::prepare({{1, QStringLiteral("  RAHIM Ä "), QStringLiteral("x")}},
                                                          kSelectors);
    // Two selectors give three texts: 0 is the fields joined by a blank, 1 the name, 2 the father.
    ASSERT_EQ(list->textCount(), 3);
    const QString given[] = {QStringLiteral("  RAHIM Ä  x"), QStringLiteral("  RAHIM Ä "), QStringLiteral("x")};
    // Trimming touches only the ends, so the joined text keeps two inner blanks: the name's own
    // and the joining one.
    const QString normalized[] = {QStringLiteral("rahim ä  x"), QStringLiteral("rahim ä"), QStringLiteral("x")};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(list->original(0, k), given[k]) << k;
        EXPECT_EQ(list->normalized(0, k), normalized[k]) << k;
    }
}

TEST(PreparedCandidates, RefusalsAndEmptyAnswersAsForTheItems)
{
    NoPadding noPadding;
    const QList<FuzzySelector<Person>> throwing = {[](const Person &p) -> QString {
        if (p.id == 0)
            throw std::runtime_error("no name");
        return p.name;
    }};
    const QList<FuzzySelector<Person>> throwingLater = {[](const Person &p) -> QString {
        if (p.id == 3)
            throw std::runtime_error("no name");
        return p.name;
    }};
    // Ids run from 0 to 7, so both throwing selectors meet the id they fail on.
    const QList<Person> items = people(8);
    struct Case {
        const char *name;
        QList<Person> items;
        QList<FuzzySelector<Person>> selectors;
        QString query;
    };
    const Case cases[] = {
        {"selector fails on the first item", items, throwing, QStringLiteral("Rahim")},
        {"selector fails on a later item", items, throwingLater, QStringLiteral("Rahim")},
        {"no items", {}, kSelectors, QStringLiteral("Rahim")},
        {"no selectors", items, {}, QStringLiteral("Rahim")},
        {"blank query", items, kSelectors, QStringLiteral("   ")},
        {"query too long", items, kSelectors, QString(FuzzySearchConfig::maxQueryLength + 1, u'a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = unprepared(c.items, c.query, c.selectors);
        // The selector's exception must not escape prepare; it has to surface as the outcome's
        // error, as in the direct search.
        const auto got = prepared(PreparedCandidates<Person>::prepare(c.items, c.selectors), c.query);
        ASSERT_TRUE(expected && got);
        EXPECT_EQ(got->error, expected->error);
        EXPECT_EQ(got->results, expected->results);
    }
    // A null list must still call back, with an empty result.
    EXPECT_TRUE(prepared(nullptr, QStringLiteral("Rahim"))->results.isEmpty());
}

TEST(PreparedCandidates, MinimumRunTimeIsSleptNotSpun)
{
    // 30 ms of the steady clock pass while the thread uses next to no processor time.
    timespec before{}, after{};
    // This clock counts only the calling thread, so work on other threads does not disturb the
    // figure.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    const qint64 started = RankingClock::nowMicros();
    RankingClock::wait(30000);
    const qint64 waited = RankingClock::nowMicros() - started;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    // The nanosecond part may be negative: from 0 s 999500000 ns to 1 s 500000 ns gives 1000 - 999
    // = 1 ms.
    const double cpuMs = double(after.tv_sec - before.tv_sec) * 1e3 + double(after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_GE(waited, 30000);
    EXPECT_LT(cpuMs, 10.0);
}
