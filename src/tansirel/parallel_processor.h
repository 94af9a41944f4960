#pragma once

// The two ways a search ranks its candidates: on the calling thread, or on a
// worker thread of its own (from FuzzySearchConfig::parallelThreshold items).
// Both build the candidates on the calling thread, where the selectors run.
#include "tansirel/fuzzy_search_config.h"
#include "tansirel/prepared_candidates.h"
#include "tansirel/ranking_strategy.h"

#include <QFuture>
#include <QObject>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

// For each item, in order: every selector's text, and those texts joined with " ".
// A selector that throws stops the whole preparation.
template <typename T>
QList<SearchCandidate<T>> createCandidates(const QList<T> &items, const QList<FuzzySelector<T>> &selectors)
{
    QList<SearchCandidate<T>> candidates;
    candidates.reserve(items.size());
    for (const T &item : items) {
        SearchCandidate<T> candidate;
        candidate.item = item;
        candidate.fieldTexts.reserve(selectors.size());
        for (const FuzzySelector<T> &selector : selectors)
            candidate.fieldTexts.append(selector(item));
        candidate.searchableText = candidate.fieldTexts.join(u' ');
        candidates.append(std::move(candidate));
    }
    return candidates;
}

// What a worker receives: a copy of everything it needs, shared with nobody.
template <typename T>
struct IsolateSearchData {
    QList<SearchCandidate<T>> candidates;
    QString query;
    double strictThreshold = FuzzySearchConfig::strictThreshold;
    double typeThreshold = FuzzySearchConfig::typeThreshold;
    int maxResults = FuzzySearchConfig::maxResults;
};

// Rank with a fresh strategy and keep the first maxResults.
template <typename T>
QList<FuzzyResult<T>> performSynchronousSearch(const IsolateSearchData<T> &data)
{
    QList<FuzzyResult<T>> results = AdaptiveRankingStrategy<T>().rankCandidates(data.candidates, data.query);
    if (results.size() > data.maxResults)
        results.resize(data.maxResults);
    return results;
}

template <typename T>
class ParallelProcessor
{
public:
    using Results = QList<FuzzyResult<T>>;

    virtual ~ParallelProcessor() = default;

    // Ranks `items` against `query` (already trimmed). `caller` lives on the calling
    // thread; work that must return there (the worker's fallback) runs through it.
    // The future fails when the candidates cannot be built.
    virtual QFuture<Results> processSearch(const QList<T> &items, int maxCount, const QString &query,
                                           const QList<FuzzySelector<T>> &selectors, double strictThreshold,
                                           double typeThreshold, QObject *caller) const = 0;

protected:
    template <typename Work>
    static QFuture<Results> settledFuture(Work &&work)
    {
        QPromise<Results> promise;
        promise.start();
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
        return promise.future();
    }
};

// Ranks on the calling thread; the returned future is already settled.
template <typename T>
class SynchronousProcessor final : public ParallelProcessor<T>
{
public:
    using typename ParallelProcessor<T>::Results;

    static const SynchronousProcessor &shared()
    {
        static const SynchronousProcessor instance;
        return instance;
    }

    QFuture<Results> processSearch(const QList<T> &items, int maxCount, const QString &query,
                                   const QList<FuzzySelector<T>> &selectors, double strictThreshold,
                                   double typeThreshold, QObject * = nullptr) const override
    {
        return this->settledFuture([&] {
            return performSynchronousSearch(IsolateSearchData<T>{createCandidates(items, selectors), query,
                                                                 strictThreshold, typeThreshold, maxCount});
        });
    }
};

// Builds the candidates on the calling thread, then ranks a copy of them on a
// worker thread taken for this one call. When the worker cannot be started or
// fails, the same ranking runs on the calling thread.
template <typename T>
class IsolateParallelProcessor final : public ParallelProcessor<T>
{
public:
    using typename ParallelProcessor<T>::Results;

    static const IsolateParallelProcessor &shared()
    {
        static const IsolateParallelProcessor instance;
        return instance;
    }

    static bool shouldUseParallelProcessing(qsizetype itemCount)
    {
        return itemCount >= FuzzySearchConfig::parallelThreshold;
    }

    QFuture<Results> processSearch(const QList<T> &items, int maxCount, const QString &query,
                                   const QList<FuzzySelector<T>> &selectors, double strictThreshold,
                                   double typeThreshold, QObject *caller) const override
    {
        IsolateSearchData<T> data;
        try {
            data = IsolateSearchData<T>{createCandidates(items, selectors), query, strictThreshold, typeThreshold,
                                        maxCount};
        } catch (...) {
            return this->settledFuture([error = std::current_exception()]() -> Results {
                std::rethrow_exception(error);
            });
        }

        QFuture<Results> worker;
        try {
            worker = QtConcurrent::run([data] { return performSynchronousSearch(data); });
        } catch (...) {
            return this->settledFuture([&] { return performSynchronousSearch(data); });
        }
        if (!caller)
            return worker;

        // The worker's outcome is read on the calling thread: its result is passed
        // on, and a failed worker is replaced by the same ranking there. When the
        // caller goes away first, the promise is dropped and the future cancelled.
        auto promise = std::make_shared<QPromise<Results>>();
        promise->start();
        auto *watcher = new QFutureWatcher<Results>(caller);
        QObject::connect(watcher, &QFutureWatcher<Results>::finished, watcher, [watcher, promise, data] {
            watcher->deleteLater();
            const QFuture<Results> done = watcher->future();
            try {
                if (done.isCanceled() || done.resultCount() == 0)
                    throw std::runtime_error("the ranking worker ended without a result");
                promise->addResult(done.result());
            } catch (...) {
                try {
                    promise->addResult(performSynchronousSearch(data));
                } catch (...) {
                    promise->setException(std::current_exception());
                }
            }
            promise->finish();
        });
        watcher->setFuture(worker);
        return promise->future();
    }
};
