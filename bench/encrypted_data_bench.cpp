// The UI-thread part of a centre download: open the sealed box, unpack the archive
// and parse the JSON of a vote centre's voters (5,000 voters: about 4.4 MB of JSON
// with the sample records; 3,500 voters: about 3 MB).
#include "api/encrypted_data.h"
#include "config/settings.h"
#include "sample_voters.h"
#include "seal.h"
#include "test_service.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct Payload {
    std::string json;
    QByteArray zip;
    QByteArray sealed;
};

const Payload &centrePayload(int voters)
{
    static std::map<int, Payload> cache;
    auto it = cache.find(voters);
    if (it != cache.end())
        return it->second;
    if (!Settings::isLoaded()) {
        TestService unused;
        QString error;
        Settings::setInstance(*Settings::fromJson(QByteArray::fromStdString(unused.settingsJson()), &error));
    }
    Payload p;
    p.json = sample::centreVoters(5012, voters).dump();
    const std::string zip = seal::zipArchive({{"voters.json", p.json}});
    p.zip = QByteArray::fromStdString(zip);
    p.sealed = QByteArray::fromStdString(seal::encrypt(zip, TestService::key()));
    return cache.emplace(voters, std::move(p)).first->second;
}

void addSizes(benchmark::State &state, const Payload &p)
{
    state.counters["json_MB"] = double(p.json.size()) / 1048576.0;
    state.counters["sealed_MB"] = double(p.sealed.size()) / 1048576.0;
}

} // namespace

// What the download does between receiving the body and handing over the list. The
// parsed value is released outside the timing (the caller keeps it while it builds
// its records); BM_CentreJsonRelease measures that release.
static void BM_CentreDecryptUnzipParse(benchmark::State &state)
{
    const Payload &p = centrePayload(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray zip = decryptAesGcm(nullptr, p.sealed);
        const std::string text = unzipJson(nullptr, zip);
        auto value = std::make_unique<nlohmann::json>(nlohmann::json::parse(text));
        benchmark::DoNotOptimize(value.get());
        state.PauseTiming();
        value.reset();
        state.ResumeTiming();
    }
    addSizes(state, p);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.json.size()));
}
BENCHMARK(BM_CentreDecryptUnzipParse)->Arg(3500)->Arg(5000)->Unit(benchmark::kMillisecond);

static void BM_CentreDecrypt(benchmark::State &state)
{
    const Payload &p = centrePayload(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(decryptAesGcm(nullptr, p.sealed));
    addSizes(state, p);
}
BENCHMARK(BM_CentreDecrypt)->Unit(benchmark::kMillisecond);

static void BM_CentreUnzip(benchmark::State &state)
{
    const Payload &p = centrePayload(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(unzipJson(nullptr, p.zip));
    addSizes(state, p);
}
BENCHMARK(BM_CentreUnzip)->Unit(benchmark::kMillisecond);

static void BM_CentreParse(benchmark::State &state)
{
    const Payload &p = centrePayload(5000);
    for (auto _ : state) {
        auto value = std::make_unique<nlohmann::json>(nlohmann::json::parse(p.json));
        benchmark::DoNotOptimize(value.get());
        state.PauseTiming();
        value.reset();
        state.ResumeTiming();
    }
    addSizes(state, p);
}
BENCHMARK(BM_CentreParse)->Unit(benchmark::kMillisecond);

static void BM_CentreJsonRelease(benchmark::State &state)
{
    const Payload &p = centrePayload(5000);
    for (auto _ : state) {
        state.PauseTiming();
        auto value = std::make_unique<nlohmann::json>(nlohmann::json::parse(p.json));
        state.ResumeTiming();
        value.reset();
    }
    addSizes(state, p);
}
BENCHMARK(BM_CentreJsonRelease)->Unit(benchmark::kMillisecond);
