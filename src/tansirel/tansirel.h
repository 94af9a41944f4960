#pragma once

// `tansirel`: spelling-tolerant ranking of any list of items.
//
// Each item is seen through a list of selectors (functions giving one text of the
// item). Every item is scored by the best match between the query and its texts;
// the items scoring at least 0.72 come back best first, at most 500. From 1000
// items on, the ranking runs on a worker thread; after 30 seconds without an
// answer (or when the worker fails) the same ranking runs on the calling thread.
// A ranking never takes less than 1 ms (10 ms from 1000 items): see
// AdaptiveRankingStrategyBase::addConstantTimeDelay.
//
// How to call it, on the thread of `context` (the screen's state object):
//
//   const SearchTicket ticket = generation_.next();   // supersedes the earlier runs
//   Tansirel<VoterModel>::search(voters, query, selectors, this, ticket,
//                                [this](const SearchOutcome<QList<VoterModel>> &outcome) { ... });
//
// A caller that searches the same items again and again (the voter list) prepares
// their texts once and searches the prepared list; only the ranking runs per query:
//
//   prepared_ = PreparedCandidates<VoterModel>::prepare(voters, selectors);   // when the list changes
//   Tansirel<VoterModel>::searchPrepared(prepared_, query, this, generation_.next(), done);
//
// `done` runs later on the context's thread, exactly once, unless the context has
// been destroyed or a newer ticket of the same generation has been taken by then:
// a superseded run writes nothing. outcome.error is set (and the list empty) only
// when the search was refused: a query of more than 50000 UTF-16 units, or a
// selector that throws on the first item. Other failures end in the calling-thread
// ranking or, when that fails too, in an empty list.
#include "tansirel/fuzzy_search_config.h"
#include "tansirel/parallel_processor.h"
#include "tansirel/search_generation.h"
#include "tansirel/text_form.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <memory>
#include <stdexcept>

// What an asynchronous search hands back.
template <typename R>
struct SearchOutcome {
    // The number of the ticket the search was started with.
    quint64 generation = 0;
    // Best first, at most FuzzySearchConfig::maxResults.
    R results{};
    // Why the search was refused; empty when it ran.
    QString error;

    bool failed() const { return !error.isEmpty(); }
};

// A bad argument to a search; what() is the message shown.
class TansirelArgumentError : public std::invalid_argument
{
public:
    explicit TansirelArgumentError(const QString &message) : std::invalid_argument(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

template <typename T>
class Tansirel
{
public:
    using Selector = FuzzySelector<T>;
    using Results = QList<FuzzyResult<T>>;
    using ItemsCallback = std::function<void(const SearchOutcome<QList<T>> &)>;
    using ScoresCallback = std::function<void(const SearchOutcome<Results> &)>;

    struct RunOptions {
        // The processor to use; by default chosen from the item count.
        const ParallelProcessor<T> *processor = nullptr;
        // How long to wait for the processor before ranking on the calling thread.
        std::chrono::milliseconds timeLimit{FuzzySearchConfig::processorTimeLimitMs};
    };

    // The matching items, best first.
    static void search(const QList<T> &items, const QString &query, const QList<Selector> &selectors,
                       QObject *context, const SearchTicket &ticket, ItemsCallback done)
    {
        searchWithScores(items, query, selectors, context, ticket, itemsOnly(std::move(done)));
    }

    // The kept results with their scores and matched texts, best first.
    static void searchWithScores(const QList<T> &items, const QString &query, const QList<Selector> &selectors,
                                 QObject *context, const SearchTicket &ticket, ScoresCallback done)
    {
        try {
            validateInputs(FuzzySearchConfig::strictThreshold, FuzzySearchConfig::typeThreshold);
        } catch (const TansirelArgumentError &e) {
            deliverLater(context, ticket, std::move(done), refused(ticket, e.message()));
            return;
        }
        if (items.isEmpty() || query.trimmed().isEmpty() || selectors.isEmpty()) {
            deliverLater(context, ticket, std::move(done), SearchOutcome<Results>{ticket.number(), {}, {}});
            return;
        }
        if (query.size() > FuzzySearchConfig::maxQueryLength) {
            deliverLater(context, ticket, std::move(done), refused(ticket, tooLongText()));
            return;
        }
        performSearch(items, query, selectors, context, ticket, std::move(done));
    }

    using Prepared = std::shared_ptr<const PreparedCandidates<T>>;

    // The matching items of a prepared list, best first; the same answers as `search`
    // over the list's items and selectors. Only the items are made for the answer.
    static void searchPrepared(const Prepared &prepared, const QString &query, QObject *context,
                               const SearchTicket &ticket, ItemsCallback done, const RunOptions &options = {})
    {
        runPrepared<QList<T>>(prepared, query, context, ticket, std::move(done), options,
                              [](const AdaptiveRankingStrategy<T> &ranking, const PreparedCandidates<T> &list,
                                 const QString &trimmed) {
                                  return ranking.rankPreparedItems(list, trimmed, FuzzySearchConfig::maxResults);
                              });
    }

    static void searchPreparedWithScores(const Prepared &prepared, const QString &query, QObject *context,
                                         const SearchTicket &ticket, ScoresCallback done,
                                         const RunOptions &options = {})
    {
        runPrepared<Results>(prepared, query, context, ticket, std::move(done), options,
                             [](const AdaptiveRankingStrategy<T> &ranking, const PreparedCandidates<T> &list,
                                const QString &trimmed) {
                                 return ranking.rankPrepared(list, trimmed, FuzzySearchConfig::maxResults);
                             });
    }

    // ---- the steps of a search, open for tests --------------------------------

    static void validateInputs(double strictThreshold, double typeThreshold)
    {
        if (!(strictThreshold >= 0.0 && strictThreshold <= 1.0))
            throw TansirelArgumentError(QStringLiteral("strictThreshold must be between 0.0 and 1.0, got: ")
                                        + tansirel::realText(strictThreshold));
        if (!(typeThreshold >= 0.0 && typeThreshold <= 1.0))
            throw TansirelArgumentError(QStringLiteral("typeThreshold must be between 0.0 and 1.0, got: ")
                                        + tansirel::realText(typeThreshold));
    }

    static const ParallelProcessor<T> &selectProcessor(qsizetype itemCount)
    {
        if (IsolateParallelProcessor<T>::shouldUseParallelProcessing(itemCount))
            return IsolateParallelProcessor<T>::shared();
        return SynchronousProcessor<T>::shared();
    }

    // Ranks non-empty `items` with non-empty `selectors` for a query that is not blank.
    static void performSearch(const QList<T> &items, const QString &query, const QList<Selector> &selectors,
                              QObject *context, const SearchTicket &ticket, ScoresCallback done,
                              const RunOptions &options = {})
    {
        Q_ASSERT(context && context->thread() == QThread::currentThread());
        const QString trimmed = query.trimmed();

        // A selector that cannot read the first item is a caller's mistake: say so.
        try {
            for (const Selector &selector : selectors)
                (void)selector(items.first());
        } catch (...) {
            deliverLater(context, ticket, std::move(done),
                         refused(ticket, QStringLiteral("One or more selectors threw an exception: ")
                                             + tansirel::failureText(std::current_exception())));
            return;
        }

        // Ranks on the calling thread; when even that fails, nothing is found.
        auto onCallingThread = [items, trimmed, selectors]() -> Results {
            try {
                return SynchronousProcessor<T>::shared()
                    .processSearch(items, FuzzySearchConfig::maxResults, trimmed, selectors,
                                   FuzzySearchConfig::strictThreshold, FuzzySearchConfig::typeThreshold)
                    .result();
            } catch (...) {
                return {};
            }
        };

        const ParallelProcessor<T> &processor = options.processor ? *options.processor : selectProcessor(items.size());
        auto start = [&processor, items, trimmed, selectors](QObject *anchor) {
            return processor.processSearch(items, FuzzySearchConfig::maxResults, trimmed, selectors,
                                           FuzzySearchConfig::strictThreshold, FuzzySearchConfig::typeThreshold,
                                           anchor);
        };
        runRanking<Results>(context, ticket, std::move(done), start, onCallingThread, options.timeLimit);
    }

    // Starts a ranking (`start`, given the run's anchor object) and delivers what it
    // gives; when it fails to start, fails, or takes longer than `timeLimit`, the
    // answer of `here` (a ranking on the calling thread) is delivered instead.
    template <typename R>
    static void runRanking(QObject *context, const SearchTicket &ticket,
                           std::function<void(const SearchOutcome<R> &)> done,
                           const std::function<QFuture<R>(QObject *anchor)> &start, const std::function<R()> &here,
                           std::chrono::milliseconds timeLimit)
    {
        // Everything of this run hangs on `anchor`: when the context goes, the run goes.
        auto *anchor = new QObject(context);
        QFuture<R> pending;
        try {
            pending = start(anchor);
        } catch (...) {
            delete anchor;
            deliverLater<R>(context, ticket, std::move(done), SearchOutcome<R>{ticket.number(), here(), {}});
            return;
        }

        auto settledOnce = std::make_shared<bool>(false);
        auto *watcher = new QFutureWatcher<R>(anchor);
        auto *timer = new QTimer(anchor);
        timer->setSingleShot(true);

        QObject::connect(watcher, &QFutureWatcher<R>::finished, anchor,
                         [=] {
                             if (*settledOnce)
                                 return;
                             *settledOnce = true;
                             timer->stop();
                             anchor->deleteLater();
                             if (!ticket.isCurrent())
                                 return;
                             const QFuture<R> future = watcher->future();
                             R results;
                             try {
                                 if (future.isCanceled() || future.resultCount() == 0)
                                     throw std::runtime_error("the ranking ended without a result");
                                 results = future.result();
                             } catch (...) {
                                 results = here();
                             }
                             deliver<R>(ticket, done, SearchOutcome<R>{ticket.number(), results, {}});
                         });
        // Past the limit the worker is left to finish on its own; its result is dropped.
        QObject::connect(timer, &QTimer::timeout, anchor, [=] {
            if (*settledOnce)
                return;
            *settledOnce = true;
            anchor->deleteLater();
            if (!ticket.isCurrent())
                return;
            deliver<R>(ticket, done, SearchOutcome<R>{ticket.number(), here(), {}});
        });
        watcher->setFuture(pending);
        timer->start(timeLimit);
    }

private:
    static QString tooLongText()
    {
        return QStringLiteral("Query string too long. Maximum length is %1 characters.")
            .arg(FuzzySearchConfig::maxQueryLength);
    }

    static ScoresCallback itemsOnly(ItemsCallback done)
    {
        return [done = std::move(done)](const SearchOutcome<Results> &scored) {
            SearchOutcome<QList<T>> outcome{scored.generation, {}, scored.error};
            outcome.results.reserve(scored.results.size());
            for (const FuzzyResult<T> &result : scored.results)
                outcome.results.append(result.item);
            done(outcome);
        };
    }

    // A ranking of a prepared list by `rank` (on a worker thread from the parallel
    // threshold, else here), answered as R.
    template <typename R, typename Rank>
    static void runPrepared(const Prepared &prepared, const QString &query, QObject *context,
                            const SearchTicket &ticket, std::function<void(const SearchOutcome<R> &)> done,
                            const RunOptions &options, Rank rank)
    {
        try {
            validateInputs(FuzzySearchConfig::strictThreshold, FuzzySearchConfig::typeThreshold);
        } catch (const TansirelArgumentError &e) {
            deliverLater<R>(context, ticket, std::move(done), refused<R>(ticket, e.message()));
            return;
        }
        if (!prepared || prepared->size() == 0 || query.trimmed().isEmpty() || prepared->selectorCount() == 0) {
            deliverLater<R>(context, ticket, std::move(done), SearchOutcome<R>{ticket.number(), {}, {}});
            return;
        }
        if (query.size() > FuzzySearchConfig::maxQueryLength) {
            deliverLater<R>(context, ticket, std::move(done), refused<R>(ticket, tooLongText()));
            return;
        }
        if (!prepared->refusal().isEmpty()) {
            deliverLater<R>(context, ticket, std::move(done), refused<R>(ticket, prepared->refusal()));
            return;
        }
        const QString trimmed = query.trimmed();
        // Ranks on the calling thread; a list whose texts could not all be read finds nothing.
        std::function<R()> here = [prepared, trimmed, rank]() -> R {
            if (prepared->broken())
                return {};
            try {
                return rank(AdaptiveRankingStrategy<T>(), *prepared, trimmed);
            } catch (...) {
                return {};
            }
        };
        std::function<QFuture<R>(QObject *)> start = [prepared, here](QObject *) -> QFuture<R> {
            if (!IsolateParallelProcessor<T>::shouldUseParallelProcessing(prepared->size()))
                return settled<R>(here());
            // The worker only reads the prepared list, which nobody changes.
            return QtConcurrent::run(here);
        };
        runRanking<R>(context, ticket, std::move(done), start, here, options.timeLimit);
    }

    template <typename R>
    static QFuture<R> settled(R results)
    {
        QPromise<R> promise;
        promise.start();
        promise.addResult(std::move(results));
        promise.finish();
        return promise.future();
    }

    template <typename R = Results>
    static SearchOutcome<R> refused(const SearchTicket &ticket, const QString &message)
    {
        return SearchOutcome<R>{ticket.number(), {}, message};
    }

    template <typename R>
    static void deliver(const SearchTicket &ticket, const std::function<void(const SearchOutcome<R> &)> &done,
                        const SearchOutcome<R> &outcome)
    {
        if (!ticket.isCurrent())
            return;
        // The callback runs from the event loop: nothing may escape from here.
        try {
            done(outcome);
        } catch (const std::exception &e) {
            qWarning() << "fuzzy search: the result handler failed:" << e.what();
        } catch (...) {
            qWarning() << "fuzzy search: the result handler failed";
        }
    }

    template <typename R = Results>
    static void deliverLater(QObject *context, const SearchTicket &ticket,
                             std::function<void(const SearchOutcome<R> &)> done, SearchOutcome<R> outcome)
    {
        Q_ASSERT(context);
        QMetaObject::invokeMethod(
            context, [ticket, done = std::move(done), outcome = std::move(outcome)] { deliver<R>(ticket, done, outcome); },
            Qt::QueuedConnection);
    }
};
