// The voter list's ranked search as the screen runs it: VoterListSearch over the
// local service's 5,000-voter sample centre, from the search call until the page is
// set (candidates on this thread, ranking on a worker, the answer back through the
// event loop). Five typical queries, Bangla and English, some with a typo.
//
// Argument 1 = 0 leaves the ranking's minimum run time (10 ms from 1000 items) out by
// a ranking clock whose readings lie a second apart; 1 keeps it, as in the app.
//
// BM_VoterListRankFloor is its floor: the same five queries over the same 5,000 voters
// scored by the independent scorer of rank_floor.h on texts normalised beforehand.
#include "model/voter_list_search.h"
#include "rank_floor.h"
#include "sample_voters.h"
#include "tansirel/ranking_clock.h"

#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>

namespace {

const QList<VoterModel> &centre()
{
    static const QList<VoterModel> voters = [] {
        QList<VoterModel> out;
        for (const auto &item : sample::centreVoters(5012, 5000))
            out.append(VoterModel::fromJson(item));
        return out;
    }();
    return voters;
}

const QString kQueries[] = {
    QStringLiteral("Md. Rahim"),     // English, as written
    QStringLiteral("Rahima Khatn"),  // English, a letter missing
    QStringLiteral("Jasim Udin"),    // English, a doubled letter typed once
    QStringLiteral("রহিম"),            // Bangla (only the recognised roll text holds Bangla)
    QStringLiteral("নাসরিন আকতার"),    // Bangla, a conjunct typed as two letters
};

std::atomic<qint64> g_leapingNow{0};
qint64 leapingClock()
{
    return g_leapingNow += 1000000;
}

} // namespace

static void BM_VoterListRankedSearch(benchmark::State &state)
{
    const bool padded = state.range(1) == 1;
    if (!padded)
        RankingClock::setSource(&leapingClock);
    VoterListSearch search([] { return centre(); });
    search.filterVoters(); // reads the rows once
    search.searchField()->blockSignals(true); // no 400 ms wait here
    search.setUseFuzzySearch(true);
    search.searchField()->setText(kQueries[state.range(0)]);
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&search, &VoterListSearch::changed, &loop, [&] {
            if (!search.isSearching())
                loop.quit();
        });
        search.filterVoters();
        if (search.isSearching())
            loop.exec();
    }
    state.counters["found"] = double(search.filteredCount());
    state.SetLabel(kQueries[state.range(0)].toStdString() + (padded ? " / with minimum time" : " / no padding"));
    RankingClock::reset();
}
BENCHMARK(BM_VoterListRankedSearch)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

static void BM_VoterListRankFloor(benchmark::State &state)
{
    static const rank_floor::Corpus corpus = [] {
        std::vector<std::vector<QString>> fields;
        for (const VoterModel &v : centre()) {
            std::vector<QString> texts;
            for (const auto &selector : VoterListSearch::fuzzySelectors())
                texts.push_back(selector(v));
            fields.push_back(std::move(texts));
        }
        return rank_floor::Corpus(fields);
    }();
    size_t found = 0;
    for (auto _ : state) {
        const auto results = rank_floor::rank(corpus, kQueries[state.range(0)]);
        found = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["found"] = double(found);
    state.SetLabel(kQueries[state.range(0)].toStdString());
}
BENCHMARK(BM_VoterListRankFloor)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
