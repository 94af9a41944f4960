// The first tile read from a large tile store just opened, its file's pages evicted from
// the system's cache (cold) or not (warm). TileStoreFirstTileFloor opens the file with
// SQLite and reads one tile, nothing more; TileStoreFirstTile asks the engine for it, from
// the read being sent to its answer delivered through the event loop: with opened:1 the
// store was opened beforehand, as the program opens it at start-up (looked at and opened
// read only on the engine's thread), with opened:0 the read opens it. Either way its page
// check starts with this first read. The store, about 450 MB written by the
// engine itself, is made on the first run and kept in build/bench/tile-store-bench/.
#include "platform/tile_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int tileCount = 22'000;

QString benchRoot()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tile-store-bench");
}

QString cacheRoot()
{
    return benchRoot() + QStringLiteral("/fmtc");
}

QString storeFile()
{
    return cacheRoot() + QStringLiteral("/mapStore/tiles.sqlite");
}

QString tileAddress(int i)
{
    return QStringLiteral("http://127.0.0.1:9/tiles/14/%1/%2.png").arg(11'800 + i % 150).arg(7'000 + i / 150);
}

// The i-th tile of a run: spread over the store, the same sequence for both benchmarks.
QString pickedAddress(int iteration)
{
    return tileAddress(int((qint64(iteration) * 7919 + 13) % tileCount));
}

// Made once by the engine's own writes; a run that finds the mark of a finished store keeps it.
bool ensureStore()
{
    const QString mark = benchRoot() + QStringLiteral("/made");
    if (QFileInfo::exists(mark) && QFileInfo::exists(storeFile()))
        return true;
    QDir(cacheRoot()).removeRecursively();
    TileCacheEngine::initialise(cacheRoot(), 10'000'000);
    const TileStore store = TileCacheEngine::store(QStringLiteral("mapStore"));
    store.create();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(12'000, 28'000); // raster tiles of a city
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < tileCount; ++i) {
        QByteArray tile(size(random), Qt::Uninitialized);
        for (char &c : tile)
            c = char(byte(random));
        store.write(tileAddress(i), tile);
        if (i % 256 == 255)
            TileCacheEngine::waitForIdle(); // a bounded queue of tiles in memory
    }
    TileCacheEngine::waitForIdle();
    TileCacheEngine::resetForTests();
    QFile done(mark);
    return done.open(QIODevice::WriteOnly) && done.write(QByteArray::number(tileCount)) > 0;
}

// The store's pages out of the system's cache, its file alone.
void evict()
{
    const int fd = ::open(QFile::encodeName(storeFile()).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each run of both starts the engine beforehand and stops it afterwards (its thread up,
// as long before a map is first shown), so that the timed parts meet the same machine.
void startEngine()
{
    TileCacheEngine::initialise(cacheRoot(), 10'000'000);
    TileCacheEngine::waitForIdle();
}

void storeSize(benchmark::State &state)
{
    state.counters["store_MB"] = double(QFileInfo(storeFile()).size()) / 1e6;
}

void TileStoreFirstTileFloor(benchmark::State &state)
{
    if (!ensureStore()) {
        state.SkipWithError("the store cannot be made");
        return;
    }
    const bool cold = state.range(0) != 0;
    const QByteArray path = QFile::encodeName(storeFile());
    int iteration = 0;
    for (auto _ : state) {
        startEngine();
        if (cold)
            evict();
        const QByteArray key = pickedAddress(iteration++).toUtf8();
        const Clock::time_point start = Clock::now();
        sqlite3 *db = nullptr;
        sqlite3_stmt *stmt = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_prepare_v2(db, "SELECT bytes FROM tiles WHERE address = ?1", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        QByteArray tile;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            tile = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        state.SetIterationTime(secondsSince(start));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        TileCacheEngine::resetForTests();
        if (tile.isEmpty()) {
            state.SkipWithError("a tile is missing from the store");
            break;
        }
    }
    storeSize(state);
}
BENCHMARK(TileStoreFirstTileFloor)->ArgName("cold")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

void TileStoreFirstTile(benchmark::State &state)
{
    if (!ensureStore()) {
        state.SkipWithError("the store cannot be made");
        return;
    }
    const bool cold = state.range(0) != 0;
    const bool opened = state.range(1) != 0;
    int iteration = 0;
    for (auto _ : state) {
        startEngine();
        const TileStore store = TileCacheEngine::store(QStringLiteral("mapStore"));
        if (opened) {
            // Opened as at start-up, long before a map asks for its first tile.
            store.open();
            TileCacheEngine::waitForIdle();
        }
        if (cold)
            evict();
        const QString address = pickedAddress(iteration++);
        std::optional<QByteArray> tile;
        QObject context;
        QEventLoop loop;
        const Clock::time_point start = Clock::now();
        store.read(address, &context, [&](std::optional<QByteArray> bytes) {
            tile = std::move(bytes);
            loop.quit();
        });
        loop.exec();
        state.SetIterationTime(secondsSince(start));
        TileCacheEngine::resetForTests(); // breaks off the page check
        if (!tile || tile->isEmpty()) {
            state.SkipWithError("a tile is missing from the store");
            break;
        }
    }
    storeSize(state);
}
BENCHMARK(TileStoreFirstTile)
    ->ArgNames({"cold", "opened"})
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

