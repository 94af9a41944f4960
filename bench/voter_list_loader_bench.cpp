// The whole import of the large sample centre (6101, 5,000 voters) through the centre
// loader, against the local service on loopback:
//   BM_CentreImportWhole       the real download (loopback transfer included), decryption,
//                              unpacking, parsing, conversion, the five batches, the stored time
//   BM_CentreImportNoNetwork   the same with the sealed reply already in memory: what the
//                              app does once the bytes are in (decryption, unpacking and
//                              reading on a worker thread, the batches on this one)
//   BM_CentreFetchOnly         the loopback transfer of the sealed reply alone
// Each iteration imports into a fresh centre file.
#include "api/encrypted_data.h"
#include "config/settings.h"
#include "database/center_database_factory.h"
#include "platform/paths.h"
#include "service/local_save.h"
#include "model/voter_reply_reader.h"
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
    std::string error; // why the benchmarks cannot run; empty when they can
    int run = 0;

    World()
    {
        Paths::setRoot(dir.path());
        LocalSave::resetForTests();
        service.start();
        QString settingsError;
        const auto settings = Settings::fromJson(QByteArray::fromStdString(service.settingsJson()), &settingsError);
        if (!settings) {
            error = "the local service's settings do not load: " + settingsError.toStdString();
            return;
        }
        Settings::setInstance(*settings);
        httplib::Client client("127.0.0.1", service.port());
        auto res = client.Post("/api/voter/center", R"({"userId": 1, "centerId": 6101})", "application/json");
        if (!res)
            error = "the local service did not answer the centre request: " + httplib::to_string(res.error());
        else if (res->status != 200 || res->body.empty())
            error = "the local service answered the centre request with status " + std::to_string(res->status)
                  + " and " + std::to_string(res->body.size()) + " bytes";
        else
            sealed = QByteArray::fromStdString(res->body);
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

// False (and the benchmark skipped with the reason) when the sample reply is missing.
bool ready(benchmark::State &state)
{
    if (world().error.empty())
        return true;
    state.SkipWithError(world().error.c_str());
    return false;
}

// Runs one first load of the centre into a database of its own.
bool importOnce(benchmark::State &state, const VoterListLoader::RecordDownloader &downloader)
{
    state.PauseTiming();
    World &w = world();
    CenterDatabaseFactory factory;
    auto db = factory.openDatabaseForCenter(QStringLiteral("bench_") + QString::number(++w.run));
    VoterListLoader loader(kCentre, db);
    loader.setOnlineCheck([] { return true; });
    loader.setUserIdSource([] { return nlohmann::json(1); });
    if (downloader)
        loader.setRecordDownloader(downloader);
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
    if (!ready(state))
        return;
    for (auto _ : state)
        importOnce(state, {});
    state.counters["sealed_MB"] = double(world().sealed.size()) / 1048576.0;
}
BENCHMARK(BM_CentreImportWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_CentreImportNoNetwork(benchmark::State &state)
{
    // The bytes are in: decryption, unpacking and reading as the download does them.
    const VoterListLoader::RecordDownloader local = [](QObject *, QObject *receiver, const nlohmann::ordered_json &,
                                                       qint64 centerId, VoterListLoader::RecordsCallback done,
                                                       ProgressCallback progress) {
        auto reply = std::make_shared<VoterReply>();
        decodeOffThread(
            nullptr, receiver, world().sealed,
            [reply, centerId](std::string &text) { *reply = VoterReplyReader::read(text, centerId); },
            [reply, done](std::optional<ApiError> error) {
                ApiResult<VoterReply> result;
                if (error)
                    result.error = std::move(error);
                else
                    result.value = std::move(*reply);
                done(std::move(result));
            },
            progress);
    };
    if (!ready(state))
        return;
    for (auto _ : state)
        importOnce(state, local);
}
BENCHMARK(BM_CentreImportNoNetwork)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_CentreFetchOnly(benchmark::State &state)
{
    if (!ready(state))
        return;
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
    if (!ready(state))
        return;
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

// The reading alone: the reply's 5,000 elements, from the JSON text straight into records.
static void BM_CentreReadReply(benchmark::State &state)
{
    if (!ready(state))
        return;
    const std::string text = unzipJson(nullptr, decryptAesGcm(nullptr, world().sealed));
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = text;
        state.ResumeTiming();
        VoterReply reply = VoterReplyReader::read(copy, kCentre);
        benchmark::DoNotOptimize(reply.records.data());
        state.PauseTiming();
        reply = VoterReply();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CentreReadReply)->Unit(benchmark::kMillisecond);
