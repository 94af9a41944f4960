// The whole import of the large sample centre (6101, 5,000 voters) through the centre
// loader, against the local service on loopback:
//   BM_CentreImportWhole       the real download (loopback transfer included), decryption,
//                              unpacking, parsing, conversion, the five batches, the stored time
//   BM_CentreImportNoNetwork   the same with the sealed reply already in memory: what the
//                              UI thread does once the bytes are in
//   BM_CentreFetchOnly         the loopback transfer of the sealed reply alone
// Each iteration imports into a fresh centre file.
#include "api/encrypted_data.h"
#include "config/settings.h"
#include "database/center_database_factory.h"
#include "platform/paths.h"
#include "service/local_save.h"
#include "service/voter_list_loader.h"
#include "test_service.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kCentre = 6101;

struct World {
    QTemporaryDir dir;
    TestService service;
    QByteArray sealed; // the reply of the centre, fetched once
    int run = 0;

    World()
    {
        Paths::setRoot(dir.path());
        LocalSave::resetForTests();
        service.start();
        QString error;
        Settings::setInstance(*Settings::fromJson(QByteArray::fromStdString(service.settingsJson()), &error));
        httplib::Client client("127.0.0.1", service.port());
        auto res = client.Post("/api/voter/center", R"({"userId": 1, "centerId": 6101})", "application/json");
        sealed = QByteArray::fromStdString(res ? res->body : std::string());
    }
    ~World()
    {
        service.stop();
        Paths::setRoot({});
    }
};

World &world()
{
    static World w;
    return w;
}

// Runs one first load of the centre into a database of its own.
bool importOnce(benchmark::State &state, const VoterListLoader::Downloader &downloader)
{
    state.PauseTiming();
    World &w = world();
    CenterDatabaseFactory factory;
    auto db = factory.openDatabaseForCenter(QStringLiteral("bench_") + QString::number(++w.run));
    VoterListLoader loader(kCentre, db);
    loader.setOnlineCheck([] { return true; });
    loader.setUserIdSource([] { return nlohmann::json(1); });
    if (downloader)
        loader.setDownloader(downloader);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&loader, &VoterListLoader::loadFinished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    state.ResumeTiming();
    loader.loadVoterDataOfCenter();
    loop.exec();
    state.PauseTiming();
    if (!ok || db->getVoterCountByCenter(QStringLiteral("6101")) != 5000)
        state.SkipWithError("import failed");
    LocalSave::remove(VoterListLoader::downloadedTimeKey(kCentre));
    factory.closeAll();
    state.ResumeTiming();
    return ok;
}

} // namespace

static void BM_CentreImportWhole(benchmark::State &state)
{
    world();
    for (auto _ : state)
        importOnce(state, {});
    state.counters["sealed_MB"] = double(world().sealed.size()) / 1048576.0;
}
BENCHMARK(BM_CentreImportWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_CentreImportNoNetwork(benchmark::State &state)
{
    // The bytes are in: decryption, unpacking and parsing as the download does them.
    const VoterListLoader::Downloader local = [](QObject *, QObject *receiver, const nlohmann::json &,
                                                 ApiDataCallback done, ProgressCallback progress) {
        QTimer::singleShot(0, receiver, [done, progress] {
            progress(0.4);
            const QByteArray zip = decryptAesGcm(nullptr, world().sealed);
            progress(0.7);
            const std::string text = unzipJson(nullptr, zip);
            progress(0.85);
            nlohmann::json list = nlohmann::json::parse(text);
            progress(1.0);
            done({std::move(list), std::nullopt});
        });
    };
    world();
    for (auto _ : state)
        importOnce(state, local);
}
BENCHMARK(BM_CentreImportNoNetwork)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_CentreFetchOnly(benchmark::State &state)
{
    world();
    for (auto _ : state) {
        QEventLoop loop;
        qsizetype size = 0;
        fetchEncryptedData(VoterListLoader::path, nlohmann::json{{"userId", 1}, {"centerId", kCentre}}, {}, true,
                           nullptr, [&](ApiResult<QByteArray> r) {
                               size = r.value.size();
                               loop.quit();
                           });
        loop.exec();
        if (size != world().sealed.size())
            state.SkipWithError("fetch failed");
    }
}
BENCHMARK(BM_CentreFetchOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The conversion step alone: 5,000 reply elements into records of the centre.
static void BM_CentreConvertRecords(benchmark::State &state)
{
    const QByteArray zip = decryptAesGcm(nullptr, world().sealed);
    const nlohmann::json list = nlohmann::json::parse(unzipJson(nullptr, zip));
    for (auto _ : state) {
        std::vector<VoterModel> records;
        records.reserve(list.size());
        for (const nlohmann::json &element : list)
            records.push_back(VoterListLoader::recordOf(element, kCentre));
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_CentreConvertRecords)->Unit(benchmark::kMillisecond);
