/*
 * Runs the fuzzy search of Tansirel<Person> from call to delivered outcome, covering ranking,
 * refusals, choice of processor, fallbacks and superseded runs. waitForOutcome gives a run a
 * context, a ticket and a callback, then turns an event loop until the outcome lands. rankedHere
 * computes the reference ranking that worker and fallback runs have to equal. Two test doubles
 * steer the paths: a ranking clock that notes or throws on a foreign thread, and a processor whose
 * future the test finishes by hand. Clock and flags are shared by the whole process, so a
 * WatchedRankingThread should live just around the runs it observes.
 */
#include "tansirel/tansirel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// The defaulted equality compares all three fields, so tests can compare whole ranked lists
// instead of picking out ids.
struct Person {
    int id = 0;
    QString name;
    QString father;
    friend bool operator==(const Person &, const Person &) = default;
};

const QList<FuzzySelector<Person>> kSelectors = {
    [](const Person &p) { return p.name; },
    [](const Person &p) { return p.father; },
};

using Outcome = SearchOutcome<QList<FuzzyResult<Person>>>;

// Waits (at most a few seconds) for the outcome of a run started by `start`.
template <typename Start>
std::optional<Outcome> waitForOutcome(Start start)
{
    std::optional<Outcome> outcome;
    QEventLoop loop;
    // Dies on return. A run that outlasts the wait then has no context to deliver to, which keeps
    // its callback away from the locals it captures by reference.
    QObject context;
    SearchGeneration generation;
    start(&context, generation.next(), [&](const Outcome &o) {
        EXPECT_FALSE(outcome.has_value()) << "delivered twice";
        outcome = o;
        loop.quit();
    });
    // Ends the wait with an empty outcome after five seconds, which callers catch with
    // ASSERT_TRUE. The timer is bound to the loop and goes away with it.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // A quit() that comes before exec() has no effect, so an outcome delivered inside start() must
    // skip the loop or the test would sit out the full five seconds.
    if (!outcome)
        loop.exec();
    return outcome;
}

// An empty optional means that nothing was delivered in time; a refused search still arrives as an
// outcome, with its error set.
std::optional<Outcome> searchPeople(const QList<Person> &people, const QString &query,
                                    const QList<FuzzySelector<Person>> &selectors = kSelectors)
{
    return waitForOutcome([&](QObject *context, const SearchTicket &ticket, Tansirel<Person>::ScoresCallback done) {
        Tansirel<Person>::searchWithScores(people, query, selectors, context, ticket, std::move(done));
    });
}

// Runs the event loop for `ms` milliseconds.
void spin(int ms)
{
    // Queued callbacks and timers of this thread run while an event loop turns; a plain sleep
    // would hold them back.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// `count` people, every fifth of them a Rahim, the others without anything alike.
QList<Person> crowd(int count)
{
    // With a count of 20 the ids 0, 5, 10 and 15 become "Rahim 0", "Rahim 5", "Rahim 3" and "Rahim
    // 1", so the query "rahim 3" has an exact name from the eleventh person on.
    QList<Person> people;
    for (int i = 0; i < count; ++i)
        people.append({i, i % 5 == 0 ? QStringLiteral("Rahim %1").arg(i % 7) : QStringLiteral("zzzz"),
                       QStringLiteral("Qqqq")});
    return people;
}

QList<FuzzyResult<Person>> rankedHere(const QList<Person> &people, const QString &query)
{
    // Uses the configured limit and thresholds, so that the list is comparable with what a normal
    // search delivers. result() blocks until the future is finished.
    return SynchronousProcessor<Person>::shared()
        .processSearch(people, FuzzySearchConfig::maxResults, query, kSelectors, FuzzySearchConfig::strictThreshold,
                       FuzzySearchConfig::typeThreshold)
        .result();
}

// Records whether any ranking read its clock off the main thread (the ranking
// reads it on whichever thread it runs).
std::atomic<bool> g_offMainThread{false};
// Set by the test thread and read by pool threads, hence atomic like the flag above.
std::atomic<bool> g_failOffMainThread{false};
qint64 watchingClock()
{
    // The application object defines which thread counts as main, so it must exist before anything
    // ranks under this clock.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // Noted before the throw, so a test can still prove that the worker was reached although
        // its ranking failed.
        g_offMainThread = true;
        if (g_failOffMainThread)
            throw std::runtime_error("worker down");
    }
    // Far apart readings: no padding, the tests stay quick.
    static std::atomic<qint64> now{0};
    // The atomic addition gives each reading its own value, 1000000 and then 2000000 and so on,
    // even when threads read at once. The count runs on from test to test.
    return now += 1000000;
}

class WatchedRankingThread
{
public:
    // Both flags are set before the clock is installed, so no reading from an earlier test counts
    // for this one.
    explicit WatchedRankingThread(bool failOffMain = false)
    {
        g_offMainThread = false;
        g_failOffMainThread = failOffMain;
        RankingClock::setSource(&watchingClock);
    }
    // Pool jobs may still be reading the clock, so they are waited for before the source is put
    // back. Nesting two watches would fail, since the inner one takes the clock away from the
    // outer.
    ~WatchedRankingThread()
    {
        QThreadPool::globalInstance()->waitForDone();
        RankingClock::reset();
    }
    bool rankedOffMainThread() const { return g_offMainThread; }
};

// A processor whose answer the test gives (or never gives).
class ManualProcessor final : public ParallelProcessor<Person>
{
public:
    // Mutable because processSearch is const. The test keeps the promise here to answer later, or
    // to leave the future running.
    mutable std::shared_ptr<QPromise<Results>> promise;
    mutable int calls = 0;
    bool fail = false;

    QFuture<Results> processSearch(const QList<Person> &, int, const QString &, const QList<FuzzySelector<Person>> &,
                                   double, double, QObject *) const override
    {
        ++calls;
        // A further call replaces the promise, and a QPromise destroyed unfinished cancels its
        // future, so one instance serves one pending run at a time.
        promise = std::make_shared<QPromise<Results>>();
        promise->start();
        if (fail) {
            // The exception is stored in the future, not thrown at the caller; finish() is what
            // lets those who wait on the future see it.
            promise->setException(std::make_exception_ptr(std::runtime_error("processor broke")));
            promise->finish();
        }
        return promise->future();
    }
};

} // namespace

TEST(Tansirel, FindsAndRanksThroughSelectors)
{
    const QList<Person> people = {
        {1, "Rahim", "Abdul Karim"},
        {2, "Rahima Khatun", "Abul Kalam"},
        {3, "Md. Rahim", "Nurul Islam"},
        {4, "Rohim", "Karim"},
    };
    // Outer blanks and letter case must not count: this query still scores 1.0 against "Rahim".
    const auto outcome = searchPeople(people, "  RAHIM ");
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->failed());
    struct Expected {
        int id;
        double score;
        QString matched;
    };
    // Whole texts are compared: "Md. Rahim" is far from "rahim" (0.22) and not found.
    const Expected expected[] = {{1, 1.0, "Rahim"}, {4, 0.868, "Rohim"}, {2, 0.78, "Rahima Khatun"}};
    // Asserted rather than expected, because the loop below indexes the results by the expected
    // count.
    ASSERT_EQ(outcome->results.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(outcome->results[i].item.id, expected[i].id) << i;
        EXPECT_NEAR(outcome->results[i].score, expected[i].score, 1e-12) << i;
        EXPECT_EQ(outcome->results[i].matchedText, expected[i].matched) << i;
    }
}

TEST(Tansirel, NothingToRankGivesAnEmptyList)
{
    const QList<Person> people = {{1, "Rahim", "Karim"}};
    struct Case {
        const char *name;
        QList<Person> items;
        QString query;
        QList<FuzzySelector<Person>> selectors;
    };
    const Case cases[] = {
        {"no items", {}, "rahim", kSelectors},
        {"empty query", people, "", kSelectors},
        {"blank query", people, " \t ", kSelectors},
        // Blank beats too long: the blank test comes first.
        {"long blank query", people, QString(50001, u' '), kSelectors},
        {"no selectors", people, "rahim", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = searchPeople(c.items, c.query, c.selectors);
        ASSERT_TRUE(outcome);
        // Having nothing to rank is no refusal: the callback still gets an outcome, with an empty
        // list and no error.
        EXPECT_FALSE(outcome->failed()) << outcome->error.toStdString();
        EXPECT_TRUE(outcome->results.isEmpty());
    }
}

TEST(Tansirel, QueryLengthLimit)
{
    const QList<Person> people = {{1, "Rahim", "Karim"}, {2, "aaaa", ""}};

    // The limit is inclusive: 50000 units pass and 50001 are refused.
    const auto atLimit = searchPeople(people, QString(50000, u'a'));
    ASSERT_TRUE(atLimit);
    EXPECT_FALSE(atLimit->failed());

    const auto over = searchPeople(people, QString(50001, u'a'));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->error, QStringLiteral("Query string too long. Maximum length is 50000 characters."));
    EXPECT_TRUE(over->results.isEmpty());

    // Counted untrimmed, in UTF-16 units: 25,000 Bangla letters with a vowel sign and one blank.
    const auto bangla = searchPeople(people, QString(QStringLiteral("কি")).repeated(25000) + u' ');
    // Each syllable takes two units, so the query has 25000 * 2 + 1 = 50001. Trimming first would
    // give 50000 and counting syllables about half of that, and both would wrongly pass.
    ASSERT_TRUE(bangla);
    EXPECT_TRUE(bangla->failed());
}

TEST(Tansirel, SelectorFailures)
{
    const QList<Person> people = {{1, "Rahim", "Karim"}, {2, "Rahim", "Karim"}};
    // The id is captured by value, so the selector stays valid when it is copied and called after
    // this lambda has returned.
    auto throwsOn = [](int id) {
        return FuzzySelector<Person>([id](const Person &p) -> QString {
            if (p.id == id)
                throw std::runtime_error("no father on record");
            return p.father;
        });
    };

    // Failing on the first item: the search is refused with the failure's text.
    const auto first = searchPeople(people, "rahim", {kSelectors[0], throwsOn(1)});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->error, QStringLiteral("One or more selectors threw an exception: no father on record"));

    // Failing later: both the chosen processor and the fallback fail; nothing is found.
    const auto later = searchPeople(people, "rahim", {kSelectors[0], throwsOn(2)});
    ASSERT_TRUE(later);
    // Person 1 passes the first-item check and matches exactly, yet the throw on person 2 costs
    // the whole list. It shows as an empty result, not as an error.
    EXPECT_FALSE(later->failed());
    EXPECT_TRUE(later->results.isEmpty());
}

TEST(Tansirel, ThresholdValidation)
{
    // Both ends of the range are allowed.
    EXPECT_NO_THROW(Tansirel<Person>::validateInputs(0.0, 1.0));
    struct Case {
        double strict, type;
        const char *message;
    };
    const Case cases[] = {
        {-0.1, 0.72, "strictThreshold must be between 0.0 and 1.0, got: -0.1"},
        {1.5, 0.72, "strictThreshold must be between 0.0 and 1.0, got: 1.5"},
        {0.88, 2.0, "typeThreshold must be between 0.0 and 1.0, got: 2.0"},
    };
    for (const Case &c : cases) {
        try {
            Tansirel<Person>::validateInputs(c.strict, c.type);
            // Reached when validateInputs returns without throwing.
            ADD_FAILURE() << c.message;
        } catch (const TansirelArgumentError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
}

TEST(Tansirel, WorkerThreadFromAThousandItems)
{
    EXPECT_FALSE(IsolateParallelProcessor<Person>::shouldUseParallelProcessing(999));
    EXPECT_TRUE(IsolateParallelProcessor<Person>::shouldUseParallelProcessing(1000));
    // Addresses are compared because the processors are shared instances.
    EXPECT_EQ(&Tansirel<Person>::selectProcessor(999), &SynchronousProcessor<Person>::shared());
    EXPECT_EQ(&Tansirel<Person>::selectProcessor(1000), &IsolateParallelProcessor<Person>::shared());

    for (int count : {999, 1000}) {
        SCOPED_TRACE(count);
        const QList<Person> people = crowd(count);
        // Made anew in each pass, so the run with 999 items cannot colour the verdict on the one
        // with 1000.
        WatchedRankingThread watch;
        const auto outcome = searchPeople(people, "rahim 3");
        ASSERT_TRUE(outcome);
        EXPECT_EQ(watch.rankedOffMainThread(), count >= 1000);
        // Same ranking wherever it ran.
        EXPECT_EQ(outcome->results, rankedHere(people, "rahim 3"));
        // Without this, two empty lists would satisfy the comparison above.
        EXPECT_FALSE(outcome->results.isEmpty());
    }
}

TEST(Tansirel, FailingWorkerFallsBackToTheCallingThread)
{
    const QList<Person> people = crowd(1200);
    const auto expected = rankedHere(people, "rahim 3");
    WatchedRankingThread watch(/*failOffMain=*/true);
    const auto outcome = searchPeople(people, "rahim 3");
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(watch.rankedOffMainThread());
    EXPECT_FALSE(outcome->failed());
    EXPECT_EQ(outcome->results, expected);

    // The worker processor itself replaces the failed worker by the ranking on the
    // thread of its caller.
    QObject caller;
    QFuture<QList<FuzzyResult<Person>>> future = IsolateParallelProcessor<Person>::shared().processSearch(
        people, FuzzySearchConfig::maxResults, "rahim 3", kSelectors, FuzzySearchConfig::strictThreshold,
        FuzzySearchConfig::typeThreshold, &caller);
    // Spins instead of blocking on the future, because the replacement ranking needs this very
    // thread. Gives up after 100 rounds of 10 ms, about a second.
    for (int i = 0; i < 100 && !future.isFinished(); ++i)
        spin(10);
    ASSERT_TRUE(future.isFinished());
    ASSERT_FALSE(future.isCanceled());
    EXPECT_EQ(future.result(), expected);
}

TEST(Tansirel, AtMostFiveHundredBestResults)
{
    // 300 near names, 300 exact ones, one unlike: the 500 kept are the 300 exact and 200 near.
    QList<Person> people;
    // The near names come first in the input, so merely cutting the list at 500 without sorting
    // would keep all 300 of them and fail. The empty father shows up as the trailing blank in the
    // matched texts.
    for (int i = 0; i < 300; ++i)
        people.append({i, "Rahman", ""});
    for (int i = 300; i < 600; ++i)
        people.append({i, "Rahim", ""});
    people.append({900, "Nurul", ""});
    const auto outcome = searchPeople(people, "rahim");
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->results.size(), 500);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(outcome->results[i].matchedText, QStringLiteral("Rahim ")) << i;
    for (int i = 300; i < 500; ++i)
        EXPECT_EQ(outcome->results[i].matchedText, QStringLiteral("Rahman ")) << i;

    // The items alone, in the same order.
    std::optional<SearchOutcome<QList<Person>>> items;
    QObject context;
    SearchGeneration generation;
    Tansirel<Person>::search(people, "rahim", kSelectors, &context, generation.next(),
                             [&](const SearchOutcome<QList<Person>> &o) { items = o; });
    for (int i = 0; i < 100 && !items; ++i)
        spin(10);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->results.size(), 500);
    EXPECT_EQ(items->results.first(), outcome->results.first().item);
    EXPECT_EQ(items->results.last(), outcome->results.last().item);
}

TEST(Tansirel, ProcessorTimeLimitFallsBackToTheCallingThread)
{
    const QList<Person> people = crowd(20);
    const auto expected = rankedHere(people, "rahim");
    ManualProcessor slow;
    Tansirel<Person>::RunOptions options;
    options.processor = &slow;
    // The promise stays unfinished, so the limit of 30 ms must expire well within the 100 ms spin
    // below.
    options.timeLimit = std::chrono::milliseconds(30);

    // Counted apart from the outcome, since a second delivery would just overwrite the optional
    // and go unseen.
    int deliveries = 0;
    std::optional<Outcome> outcome;
    QObject context;
    SearchGeneration generation;
    Tansirel<Person>::performSearch(people, "rahim", kSelectors, &context, generation.next(),
                                    [&](const Outcome &o) {
                                        ++deliveries;
                                        outcome = o;
                                    },
                                    options);
    spin(100);
    ASSERT_EQ(slow.calls, 1);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->results, expected);

    // The late answer is dropped.
    slow.promise->addResult(QList<FuzzyResult<Person>>{FuzzyResult<Person>{people[1], 1.0, "late"}});
    slow.promise->finish();
    spin(20);
    EXPECT_EQ(deliveries, 1);
}

TEST(Tansirel, FailingProcessorFallsBackToTheCallingThread)
{
    const QList<Person> people = crowd(20);
    ManualProcessor broken;
    broken.fail = true;
    Tansirel<Person>::RunOptions options;
    options.processor = &broken;
    const auto outcome = waitForOutcome([&](QObject *context, const SearchTicket &ticket, auto done) {
        Tansirel<Person>::performSearch(people, "rahim", kSelectors, context, ticket, std::move(done), options);
    });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(broken.calls, 1);
    EXPECT_EQ(outcome->results, rankedHere(people, "rahim"));
}

TEST(Tansirel, SupersededRunWritesNothing)
{
    QObject context;
    SearchGeneration generation;
    QList<quint64> delivered;
    auto record = [&](const Outcome &o) { delivered << o.generation; };

    // A slow worker run (1000 items) overtaken by a quick one: only the newest lands,
    // whichever finishes first.
    const SearchTicket older = generation.next();
    Tansirel<Person>::searchWithScores(crowd(1000), "rahim", kSelectors, &context, older, record);
    const SearchTicket newer = generation.next();
    Tansirel<Person>::searchWithScores(crowd(10), "rahim", kSelectors, &context, newer, record);
    // Waiting for the worker first and spinning afterwards gives the older run its full chance to
    // deliver, so its silence is due to the ticket and not to timing.
    QThreadPool::globalInstance()->waitForDone();
    spin(50);
    EXPECT_EQ(delivered, QList<quint64>{newer.number()});
    EXPECT_FALSE(older.isCurrent());

    // Refusals are subject to the same rule.
    delivered.clear();
    // The refusal must arrive through the event loop: were it delivered inside this call, the next
    // ticket would come too late to stop it.
    Tansirel<Person>::searchWithScores(crowd(3), QString(50001, u'a'), kSelectors, &context, generation.next(),
                                       record);
    generation.next();
    spin(20);
    EXPECT_TRUE(delivered.isEmpty());

    // A run superseded while its processor is late does not even rank on the
    // calling thread when the time is up.
    int selectorCalls = 0;
    // A plain int is enough, as the slow processor ignores its selectors and the other calls
    // happen on this thread.
    const QList<FuzzySelector<Person>> counting = {[&](const Person &p) {
        ++selectorCalls;
        return p.name;
    }};
    ManualProcessor slow;
    Tansirel<Person>::RunOptions options;
    options.processor = &slow;
    options.timeLimit = std::chrono::milliseconds(10);
    Tansirel<Person>::performSearch(crowd(5), "rahim", counting, &context, generation.next(), record, options);
    const int afterCheck = selectorCalls; // the first-item check
    generation.next();
    spin(50);
    EXPECT_EQ(selectorCalls, afterCheck);
    EXPECT_TRUE(delivered.isEmpty());
}

TEST(Tansirel, GoneContextGetsNothing)
{
    // Declared outside the block so that a wrong late callback would still write to a live
    // variable and be noticed.
    bool called = false;
    SearchGeneration generation;
    {
        QObject context;
        Tansirel<Person>::searchWithScores(crowd(1000), "rahim", kSelectors, &context, generation.next(),
                                           [&](const Outcome &) { called = true; });
        Tansirel<Person>::searchWithScores(crowd(10), "rahim", kSelectors, &context, generation.next(),
                                           [&](const Outcome &) { called = true; });
    }
    // Lets the 1000-item worker finish after its context is gone, then the spin handles whatever
    // it queued.
    QThreadPool::globalInstance()->waitForDone();
    spin(30);
    EXPECT_FALSE(called);
}

TEST(Tansirel, TextFormsEqualityAndHash)
{
    SearchCandidate<QString> candidate;
    candidate.item = "x";
    // The empty middle field still gets its separators, hence the two blanks in "Rahim  12".
    candidate.fieldTexts = {"Rahim", "", "12"};
    candidate.searchableText = candidate.fieldTexts.join(u' ');
    EXPECT_EQ(candidate.toString(),
              QStringLiteral("SearchCandidate(searchableText: \"Rahim  12\", fieldTexts: [Rahim, , 12])"));

    const FuzzyResult<QString> a{"item-1", 0.905, "ABCE"};
    EXPECT_EQ(a.toString(), QStringLiteral("FuzzyResult(score: 0.905, matchedText: \"ABCE\", item: item-1)"));
    // A whole score keeps its decimal: 1.0, not 1.
    EXPECT_EQ((FuzzyResult<QString>{"i", 1.0, "t"}).toString(),
              QStringLiteral("FuzzyResult(score: 1.0, matchedText: \"t\", item: i)"));

    const FuzzyResult<QString> same{"item-1", 0.905, "ABCE"};
    EXPECT_EQ(a, same);
    EXPECT_EQ(qHash(a), qHash(same));
    // Item, score and matched text each break equality on their own, and the text is compared with
    // its case.
    EXPECT_NE(a, (FuzzyResult<QString>{"item-2", 0.905, "ABCE"}));
    EXPECT_NE(a, (FuzzyResult<QString>{"item-1", 0.9, "ABCE"}));
    EXPECT_NE(a, (FuzzyResult<QString>{"item-1", 0.905, "abce"}));
}
