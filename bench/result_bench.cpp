// Reading, sorting, summing and ranking the results as ProviderResult does after a
// download: the 300-seat country list and one seat of 300 centres.
#include "provider/result_logic.h"
#include "result_sample.h"
#include "test_service.h"

#include <benchmark/benchmark.h>

namespace {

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
        benchmark::DoNotOptimize(result_logic::partyRanking(sum));
    }
    state.SetLabel(std::to_string(text.size() / 1024) + " KiB JSON");
}
BENCHMARK(BM_CountryListParseReadSortRank)->Unit(benchmark::kMillisecond);

static void BM_CountryListReadSortRank(benchmark::State &state)
{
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
        QList<ResultModel> c = readRows(reply.at("centerResult"));
        QList<ResultModel> all = d + u + c;
        result_logic::sortByName(all);
        QList<ResultModel> upazilaAndCentre = u + c;
        result_logic::sortByName(upazilaAndCentre);
        result_logic::sortByName(c);
        const ResultModel sum = result_logic::constituencySum(c, map, QStringLiteral("054"));
        benchmark::DoNotOptimize(result_logic::partyRanking(sum));
    }
    state.SetLabel(std::to_string(text.size() / 1024) + " KiB JSON");
}
BENCHMARK(BM_SeatOf300CentresParseReadSortRank)->Unit(benchmark::kMillisecond);
