// Opening the two account screens that list many things, as a worker opens them, in a
// shown 1366 × 768 window:
//   BM_OfflineDataOpen/N       the offline-data manager over N stored centres of 2,000 voters
//                              each (every tenth of them also kept in a second file, as an
//                              earlier version kept an own area's roll under the area code),
//                              from the push until its cards are on screen: the time, and the
//                              UI thread's longest turn meanwhile (longest_ui_turn_cpu_ms: the
//                              work it was given; _wall_ms: also what other processes took)
//   BM_OfflineDataScanFloor/N  the floor of the scan: the same files read with the SQLite C
//                              API alone on this thread (each file's centres and counts, and
//                              the voters of a centre kept in two files counted once)
//   BM_VoterDataStatusOpen     the voter-data status screen with the local service's 300
//                              seats, from the push until its rows are on screen
// The longest turns compare with BM_UiIdleLongestTurn, the same probe over an idle loop.
#include "config/settings.h"
#include "database/center_database_factory.h"
#include "database/voter_samples.h"
#include "platform/paths.h"
#include "provider/app_root.h"
#include "provider/cached_data_manager_state.h"
#include "provider/provider_auth.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "test_service.h"
#include "turn_probe.h"
#include "view/app_window.h"
#include "view/more/cached_data_manager.h"
#include "view/more/voter_data_status.h"
#include "widget/material.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr int kVoters = 2000;
const QString kStoredAt = QStringLiteral("2025-12-15 20:05:09.123456");

QString centreId(int i)
{
    return QString::number(100001 + i);
}

// Every tenth centre is also kept under an area code.
QString twinKey(int i)
{
    return i % 10 == 0 ? QStringLiteral("AREA-") + centreId(i) : QString();
}

// A folder of `centres` stored rolls with their marks, made once per size.
struct OfflineWorld {
    QTemporaryDir dir;
    int centres = 0;

    explicit OfflineWorld(int count) : centres(count)
    {
        enter();
        CenterDatabaseFactory factory;
        for (int i = 0; i < count; ++i) {
            const QString id = centreId(i);
            const auto rows = voter_samples::centre(kVoters, qint64(i) * 10000 + 1, id);
            factory.openDatabaseForCenter(id)->insertVotersBatch(rows);
            if (!twinKey(i).isEmpty())
                factory.openDatabaseForCenter(twinKey(i))->insertVotersBatch(rows);
            LocalSave::set(CachedDataManagerState::keyPrefix + id, kStoredAt);
        }
        factory.closeAll();
        LocalSave::flush();
    }
    void enter() const
    {
        LocalSave::flush();
        Paths::setRoot(dir.path());
        LocalSave::resetForTests();
    }
};

OfflineWorld &offlineWorld(int centres)
{
    static std::map<int, std::unique_ptr<OfflineWorld>> worlds;
    auto &w = worlds[centres];
    if (!w)
        w = std::make_unique<OfflineWorld>(centres);
    w->enter();
    return *w;
}

void signedIn()
{
    if (!AppRoot::isRegistered<ProviderAuth>())
        AppRoot::registerProvider<ProviderAuth>();
}

// A shown application window, 1366 × 768, with the screen stack in force.
struct Window {
    std::unique_ptr<AppWindow> window;

    Window()
    {
        Material::installAppStyle();
        window = std::make_unique<AppWindow>(new QWidget);
        window->resize(1366, 768);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
    }
    ~Window()
    {
        window.reset();
        settle();
    }
    ScreenStack *stack() const { return window->stack(); }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

struct Opened {
    double seconds = 0;
    double longestMs = 0;
    double longestCpuMs = 0;
    bool done = false;
};

// Pushes the screen `make` gives and runs the event loop until `done` says it shows what
// it loaded, then a few turns more (its first paint); the probe runs meanwhile.
template<class Screen>
Opened openAndProbe(Window &env, const std::function<Screen *()> &make, const std::function<bool(Screen *)> &done)
{
    Opened out;
    QEventLoop loop;
    Screen *screen = make();
    QTimer poll;
    poll.setInterval(1);
    bool ending = false;
    const auto started = std::chrono::steady_clock::now();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ending || !done(screen))
            return;
        ending = true;
        out.done = true;
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    {
        TurnProbe probe;
        poll.start();
        env.stack()->push(screen);
        loop.exec();
        out.longestMs = probe.longestMs();
        out.longestCpuMs = probe.longestCpuMs();
    }
    env.stack()->pop();
    Window::settle();
    return out;
}

void report(benchmark::State &state, double longest, double longestCpu)
{
    state.counters["longest_ui_turn_cpu_ms"] = longestCpu;
    state.counters["longest_ui_turn_wall_ms"] = longest;
}

} // namespace

static void BM_OfflineDataOpen(benchmark::State &state)
{
    const int centres = int(state.range(0));
    offlineWorld(centres);
    signedIn();
    Window env;
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        const Opened o = openAndProbe<CachedDataManager>(
            env, [] { return new CachedDataManager; },
            [](CachedDataManager *m) { return m->bodyKind() == QStringLiteral("content"); });
        if (!o.done) {
            state.SkipWithError("the offline-data manager did not list the centres");
            break;
        }
        state.SetIterationTime(o.seconds);
        longest = std::max(longest, o.longestMs);
        longestCpu = std::max(longestCpu, o.longestCpuMs);
        CenterDatabaseFactory::instance().closeAll();
    }
    report(state, longest, longestCpu);
}
BENCHMARK(BM_OfflineDataOpen)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The bare reads of the scan: each file opened as it stands, its centres grouped and counted,
// and the voters of a centre kept in two files counted once by SQLite.
static void BM_OfflineDataScanFloor(benchmark::State &state)
{
    const int centres = int(state.range(0));
    const OfflineWorld &w = offlineWorld(centres);
    const QDir folder(CenterDatabaseFactory::_appDocDir());
    auto open = [&](const QString &key) {
        sqlite3 *db = nullptr;
        const QByteArray uri = QByteArrayLiteral("file:") + folder.filePath(CenterDatabaseFactory::_dbFileNameFor(key)).toUtf8() +
                               QByteArrayLiteral("?immutable=1");
        sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        return db;
    };
    for (auto _ : state) {
        qint64 total = 0;
        for (int i = 0; i < w.centres; ++i) {
            for (const QString &key : {centreId(i), twinKey(i)}) {
                if (key.isEmpty())
                    continue;
                sqlite3 *db = open(key);
                sqlite3_stmt *groups = nullptr;
                sqlite3_prepare_v2(db,
                                   "SELECT center_id, center, COUNT(id) FROM voters GROUP BY center_id, center "
                                   "ORDER BY COUNT(id) DESC",
                                   -1, &groups, nullptr);
                while (sqlite3_step(groups) == SQLITE_ROW)
                    benchmark::DoNotOptimize(sqlite3_column_int64(groups, 2));
                sqlite3_finalize(groups);
                sqlite3_close_v2(db);
            }
            if (twinKey(i).isEmpty()) {
                total += kVoters;
                continue;
            }
            sqlite3 *db = open(centreId(i));
            sqlite3_stmt *attach = nullptr;
            sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS other", -1, &attach, nullptr);
            const QByteArray other = QByteArrayLiteral("file:") +
                                     folder.filePath(CenterDatabaseFactory::_dbFileNameFor(twinKey(i))).toUtf8() +
                                     QByteArrayLiteral("?immutable=1");
            sqlite3_bind_text(attach, 1, other.constData(), int(other.size()), SQLITE_TRANSIENT);
            sqlite3_step(attach);
            sqlite3_finalize(attach);
            sqlite3_stmt *count = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT count(*) FROM (SELECT id, constituency_id FROM main.voters WHERE center_id = ?1 "
                               "UNION SELECT id, constituency_id FROM other.voters WHERE center_id = ?1)",
                               -1, &count, nullptr);
            const QByteArray id = centreId(i).toUtf8();
            sqlite3_bind_text(count, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(count) == SQLITE_ROW)
                total += sqlite3_column_int64(count, 0);
            sqlite3_finalize(count);
            sqlite3_close_v2(db);
        }
        if (total != qint64(w.centres) * kVoters) {
            state.SkipWithError("the floor did not count the stored voters");
            break;
        }
    }
}
BENCHMARK(BM_OfflineDataScanFloor)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

struct ServiceWorld {
    QTemporaryDir dir;
    TestService service;
    std::optional<Settings> settings;

    ServiceWorld()
    {
        service.start();
        QString error;
        settings = Settings::fromJson(QByteArray::fromStdString(service.settingsJson()), &error);
    }
    ~ServiceWorld() { service.stop(); }
};

ServiceWorld &serviceWorld()
{
    static ServiceWorld w;
    LocalSave::flush();
    Paths::setRoot(w.dir.path());
    LocalSave::resetForTests();
    if (w.settings)
        Settings::setInstance(*w.settings);
    return w;
}

} // namespace

static void BM_VoterDataStatusOpen(benchmark::State &state)
{
    if (!serviceWorld().settings) {
        state.SkipWithError("the local service's settings do not load");
        return;
    }
    signedIn();
    Window env;
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        const Opened o = openAndProbe<VoterDataStatus>(
            env, [] { return new VoterDataStatus; },
            [](VoterDataStatus *s) { return s->bodyKind() == QStringLiteral("rows"); });
        if (!o.done) {
            state.SkipWithError("the voter-data status did not list the seats");
            break;
        }
        state.SetIterationTime(o.seconds);
        longest = std::max(longest, o.longestMs);
        longestCpu = std::max(longestCpu, o.longestCpuMs);
    }
    report(state, longest, longestCpu);
}
BENCHMARK(BM_VoterDataStatusOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
