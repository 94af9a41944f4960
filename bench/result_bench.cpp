// Reading, sorting, summing and ranking the results as ProviderResult does after a
// download: the 300-seat country list and one seat of 300 centres.
#include "provider/provider_result.h"
#include "provider/result_logic.h"
#include "result_sample.h"
#include "config/settings.h"
#include "platform/credential_store.h"
#include "platform/paths.h"
#include "service/local_save.h"
#include "test_service.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <stdexcept>

namespace {

// Times how long JSON results take to become ranked party totals, first with the pure result_logic
// functions and then through a ProviderResult talking to a local TestService. The pure benchmarks
// prepare their JSON outside the timed loop and rebuild the model lists in each iteration. The
// service benchmarks set up a ServiceWorld before the provider, and runLoad turns each
// asynchronous load into a blocking call by running the event loop until its completion arrives.
// The generated samples share the service's default seed, so repeated runs work on the same input.
const unsigned kSeed = TestService::Options{}.seed;

QList<ResultModel> readRows(const nlohmann::json &rows)
{
    QList<ResultModel> out;
    out.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        out.append(ResultModel::fromJson(row));
    return out;
}

} // namespace

// The parse sits inside the loop here and outside it in BM_CountryListReadSortRank, so the
// difference between the two times is roughly the cost of parsing.
static void BM_CountryListParseReadSortRank(benchmark::State &state)
{
    const std::string &text = result_sample::mapJson(kSeed);
    for (auto _ : state) {
        const nlohmann::json list = nlohmann::json::parse(text);
        QList<ConstituencyResultModel> seats;
        seats.reserve(qsizetype(list.size()));
        for (const auto &seat : list)
            seats.append(ConstituencyResultModel::fromJson(seat));
        result_logic::sortByConstituencyId(seats);
        const ResultModel sum = result_logic::countrySum(seats);
        // Nothing else uses the ranking, so without DoNotOptimize the compiler could drop work
        // whose result is unused.
        benchmark::DoNotOptimize(result_logic::partyRanking(sum));
    }
    state.SetLabel(std::to_string(text.size() / 1024) + " KiB JSON");
}
BENCHMARK(BM_CountryListParseReadSortRank)->Unit(benchmark::kMillisecond);

static void BM_CountryListReadSortRank(benchmark::State &state)
{
    // Parsed once, before timing starts; the iterations only read the finished tree.
    const nlohmann::json list = nlohmann::json::parse(result_sample::mapJson(kSeed));
    for (auto _ : state) {
        QList<ConstituencyResultModel> seats;
        seats.reserve(qsizetype(list.size()));
        for (const auto &seat : list)
            seats.append(ConstituencyResultModel::fromJson(seat));
        result_logic::sortByConstituencyId(seats);
        benchmark::DoNotOptimize(result_logic::partyRanking(result_logic::countrySum(seats)));
    }
}
BENCHMARK(BM_CountryListReadSortRank)->Unit(benchmark::kMillisecond);

static void BM_SeatOf300CentresParseReadSortRank(benchmark::State &state)
{
    const std::string text = result_sample::constituency(kSeed, 54, 300).dump();
    const QList<ConstituencyResultModel> map; // the seat's name lookup walks the country list
    for (auto _ : state) {
        const nlohmann::json reply = nlohmann::json::parse(text);
        const QList<ResultModel> d = readRows(reply.at("districtResult"));
        const QList<ResultModel> u = readRows(reply.at("upazillaResult"));
        // Not const like d and u, because c is sorted in place below. The joined lists are copies
        // taken first, so they start from the reply's order and their sorting leaves c as it was.
        QList<ResultModel> c = readRows(reply.at("centerResult"));
        QList<ResultModel> all = d + u + c;
        result_logic::sortByName(all);
        QList<ResultModel> upazilaAndCentre = u + c;
        result_logic::sortByName(upazilaAndCentre);
        result_logic::sortByName(c);
        // The id must name the seat generated above: number 54, written with three digits.
        const ResultModel sum = result_logic::constituencySum(c, map, QStringLiteral("054"));
        benchmark::DoNotOptimize(result_logic::partyRanking(sum));
    }
    state.SetLabel(std::to_string(text.size() / 1024) + " KiB JSON");
}
BENCHMARK(BM_SeatOf300CentresParseReadSortRank)->Unit(benchmark::kMillisecond);

// The whole road through the local service: request, decryption, unpacking, parsing,
// reading, sorting, sums and rankings, as the screens wait for it.
namespace {

// The local service with settings pointing at it, folders under a temporary root.
struct ServiceWorld {
    // Declared before the service so that it is destroyed after it; the folder outlasts the
    // server.
    QTemporaryDir dir;
    TestService service;
    ServiceWorld()
    {
        // Root and credential store are process-wide, so they are swapped before the service
        // starts and the settings are installed.
        Paths::setRoot(dir.path());
        CredentialStore::setInstance(CredentialStore::createMemory());
        LocalSave::resetForTests();
        service.start();
        QString error;
        Settings::setInstance(*Settings::fromJson(QByteArray::fromStdString(service.settingsJson()), &error));
    }
    // The service stops first, then the shared state is put back, while the temporary folder still
    // exists; members are destroyed only after this body.
    ~ServiceWorld()
    {
        service.stop();
        LocalSave::resetForTests();
        CredentialStore::setInstance(nullptr);
        Paths::setRoot({});
    }
};

// The callback holds a reference to the local flag, which stays valid because a normal return
// happens only once the flag is set.
void runLoad(const std::function<void(ProviderResult::Completion)> &load)
{
    bool done = false;
    load([&done](const ResultLoadOutcome &outcome) {
        if (!outcome.ok())
            throw std::runtime_error(outcome.error->toStdString());
        done = true;
    });
    // WaitForMoreEvents sleeps until something arrives instead of spinning. If the load completed
    // before returning, the loop is skipped.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

static void BM_ProviderLoadMapDataThroughService(benchmark::State &state)
{
    // Built before the provider and therefore destroyed after it, so the provider never outlives
    // the service it loads from.
    ServiceWorld world;
    ProviderResult provider;
    for (auto _ : state)
        runLoad([&](ProviderResult::Completion done) { provider.loadMapData(nullptr, std::move(done)); });
    state.counters["seats"] = double(provider.mapResults().size());
}
BENCHMARK(BM_ProviderLoadMapDataThroughService)->Unit(benchmark::kMillisecond);

static void BM_ProviderLoadSeatOf300CentresThroughService(benchmark::State &state)
{
    ServiceWorld world;
    // The path ends in the same 054 that the load below asks for; change both together.
    result_sample::setReply(world.service, "/api/result/constituency/054", result_sample::constituency(kSeed, 54, 300).dump());
    ProviderResult provider;
    for (auto _ : state)
        runLoad([&](ProviderResult::Completion done) {
            provider.loadAllResultDataOfConstituency(nullptr, QStringLiteral("054"), std::move(done));
        });
    state.counters["centres"] = double(provider.constituencyCenterResults().size());
}
BENCHMARK(BM_ProviderLoadSeatOf300CentresThroughService)->Unit(benchmark::kMillisecond);
