// The plain search of a centre's voter list as a worker meets it, at 5,000 and 100,000
// voters: the list shown in a 1366 × 768 window, the rows read beforehand.
//   BM_VoterListPlainKeystroke/N  one search after a key (the 400 ms wait left out) until the
//                                 window has painted the new page; the keys cycle through
//                                 queries that each change the page (one finds nothing)
//   BM_VoterListPlainPageTurn/N   a page turn within the result of "Begum", forward and back,
//                                 until the window has painted the new page
// Both give the UI thread's longest turn meanwhile: the processor time it spends between
// two turns of its event loop (the work the list gives it) and the time on the wall.
// BM_UiIdleLongestTurn (voter_list_loader_bench.cpp) is the same probe with nothing to do.
//   BM_VoterListPlainMatch/N      the match of one key as the worker runs it (all the keys in turn)
//   BM_VoterListPlainMatchFloor/N its floor: the same keys over the same six texts a voter,
//                                 lower-cased beforehand, found by QStringView::contains in one loop
#include "model/voter_list_search.h"
#include "model/voter_roll.h"
#include "sample_voters.h"
#include "turn_probe.h"
#include "view/app_window.h"
#include "view/voter_list/voter_list_view.h"
#include "widget/material.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QStringView>
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// `count` voters of the sample centre, numbered 1 to `count` (made 10,000 at a time).
std::shared_ptr<const VoterRoll> rollOf(int count)
{
    static std::map<int, std::shared_ptr<const VoterRoll>> rolls;
    std::shared_ptr<const VoterRoll> &roll = rolls[count];
    if (roll)
        return roll;
    QList<VoterModel> voters;
    voters.reserve(count);
    constexpr int chunk = 10000;
    for (int from = 0; from < count; from += chunk) {
        for (const auto &item : sample::centreVoters(5012, std::min(chunk, count - from), 20261216u + unsigned(from))) {
            VoterModel v = VoterModel::fromJson(item);
            const qint64 serial = voters.size() + 1;
            v.id = 5012 * 1000000LL + serial;
            v.serialNo = QString::number(serial);
            v.voterNo = v.voterNo.left(6) + QStringLiteral("%1").arg(serial, 6, 10, QChar(u'0'));
            voters.append(std::move(v));
        }
    }
    roll = VoterRoll::fromRecords(voters);
    return roll;
}

// Sees the first paint anywhere in the application once armed.
class PaintSeen : public QObject
{
public:
    bool armed = false;
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

// The list of one centre in a window, as the screen shows it.
struct ListScreen {
    explicit ListScreen(int count) : search(VoterListSearch::RollSource([roll = rollOf(count)] { return roll; }))
    {
        Material::installAppStyle();
        view = new VoterListView(&search);
        window = std::make_unique<AppWindow>(view);
        window->resize(1366, 768);
        window->show();
        search.searchField()->blockSignals(true); // no 400 ms wait here
        ready = untilPainted([this] { search.filterVoters(); });
    }

    // Runs `step` from the event loop; returns once the list has its new page (no search
    // under way) and the window has painted it, two turns later (old rows go then).
    bool untilPainted(const std::function<void()> &step)
    {
        QEventLoop loop;
        PaintSeen paint;
        QCoreApplication::instance()->installEventFilter(&paint);
        const QMetaObject::Connection settled = QObject::connect(&search, &VoterListSearch::changed, &loop, [&] {
            if (!search.isSearching())
                paint.armed = true;
        });
        int turnsAfterPaint = 0;
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
            if (paint.seen && ++turnsAfterPaint == 2)
                loop.quit();
        });
        bool timedOut = false;
        QTimer::singleShot(20000, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        QTimer::singleShot(0, &loop, step);
        turn.start();
        loop.exec();
        QObject::disconnect(settled);
        QCoreApplication::instance()->removeEventFilter(&paint);
        return !timedOut;
    }

    VoterListSearch search;
    VoterListView *view = nullptr;
    std::unique_ptr<AppWindow> window; // goes before the search it shows
    bool ready = false;
};

// Keys that each change the page: names and parts of names in English and Bangla, and
// one that nothing holds (the whole roll looked through, the empty view shown).
const QString kKeys[] = {
    QStringLiteral("Begum"), QStringLiteral("Rahim"),  QStringLiteral("Khatun"), QStringLiteral("রহিমা"),
    QStringLiteral("Islam"), QStringLiteral("zzq"),    QStringLiteral("Akter"),
};

void report(benchmark::State &state, double longestCpu, double longest, const VoterListSearch &search)
{
    state.counters["longest_ui_turn_cpu_ms"] = longestCpu;
    state.counters["longest_ui_turn_wall_ms"] = longest;
    state.counters["found"] = double(search.filteredCount());
}

} // namespace

static void BM_VoterListPlainKeystroke(benchmark::State &state)
{
    ListScreen screen(int(state.range(0)));
    if (!screen.ready) {
        state.SkipWithError("the list did not show the roll");
        return;
    }
    double longest = 0;
    double longestCpu = 0;
    size_t key = 0;
    for (auto _ : state) {
        const QString query = kKeys[key++ % std::size(kKeys)];
        TurnProbe probe;
        if (!screen.untilPainted([&] {
                screen.search.searchField()->setText(query);
                screen.search.filterVoters();
            })) {
            state.SkipWithError("the page was not painted");
            return;
        }
        longest = std::max(longest, probe.longestMs());
        longestCpu = std::max(longestCpu, probe.longestCpuMs());
    }
    report(state, longestCpu, longest, screen.search);
}
BENCHMARK(BM_VoterListPlainKeystroke)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(14);

static void BM_VoterListPlainPageTurn(benchmark::State &state)
{
    ListScreen screen(int(state.range(0)));
    screen.search.searchField()->setText(QStringLiteral("Begum"));
    if (!screen.ready || !screen.untilPainted([&] { screen.search.filterVoters(); }) || !screen.search.canGoForward()) {
        state.SkipWithError("the list did not show the result");
        return;
    }
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        TurnProbe probe;
        const bool forward = screen.search.currentPage() == 0;
        if (!screen.untilPainted([&] { forward ? screen.search.goToNextPage() : screen.search.goToPreviousPage(); })) {
            state.SkipWithError("the page was not painted");
            return;
        }
        longest = std::max(longest, probe.longestMs());
        longestCpu = std::max(longestCpu, probe.longestCpuMs());
    }
    report(state, longestCpu, longest, screen.search);
}
BENCHMARK(BM_VoterListPlainPageTurn)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

static void BM_VoterListPlainMatch(benchmark::State &state)
{
    const std::shared_ptr<const VoterRoll> roll = rollOf(int(state.range(0)));
    size_t key = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<qsizetype> rows = VoterListSearch::plainRows(*roll, kKeys[key++ % std::size(kKeys)]);
        found += rows.size();
        benchmark::DoNotOptimize(rows.constData());
    }
    state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_VoterListPlainMatch)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(14);

static void BM_VoterListPlainMatchFloor(benchmark::State &state)
{
    const std::shared_ptr<const VoterRoll> roll = rollOf(int(state.range(0)));
    std::vector<QString> texts; // six a voter, lower-cased
    texts.reserve(size_t(roll->size()) * VoterRoll::searchedFieldCount);
    for (qsizetype row = 0; row < roll->size(); ++row)
        for (int field = 0; field < VoterRoll::searchedFieldCount; ++field)
            texts.push_back(roll->searchedText(row, field).toString().toLower());
    size_t key = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        const QString needle = kKeys[key++ % std::size(kKeys)].toLower();
        std::vector<qsizetype> rows;
        for (size_t at = 0; at < texts.size(); at += VoterRoll::searchedFieldCount) {
            for (int field = 0; field < VoterRoll::searchedFieldCount; ++field) {
                if (QStringView(texts[at + field]).contains(needle)) {
                    rows.push_back(qsizetype(at / VoterRoll::searchedFieldCount));
                    break;
                }
            }
        }
        found += qsizetype(rows.size());
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_VoterListPlainMatchFloor)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(14);
