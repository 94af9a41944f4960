// The boundary tables: building each one from its compiled-in constants (what
// the first read costs once per run) and turning each into features (what every
// load of a map's data costs).
#include "data/map/boundary_table.h"
#include "service/loader/map_data_loader.h"

#include <benchmark/benchmark.h>

namespace {

void buildTable(benchmark::State &state, const boundary::TableSource &(*source)())
{
    for (auto _ : state) {
        nlohmann::ordered_json table = boundary::buildTable(source());
        benchmark::DoNotOptimize(table);
        state.PauseTiming(); // freeing the table is not part of the first read
        table = nullptr;
        state.ResumeTiming();
    }
    state.counters["positions"] = double(source().coordinateCount / 2);
}

void loadLevel(benchmark::State &state, QList<GeoFeatureModel> (*load)())
{
    load(); // builds the table: the loads below measure the conversion only
    std::size_t points = 0;
    for (auto _ : state) {
        QList<GeoFeatureModel> features = load();
        benchmark::DoNotOptimize(features);
        if (points == 0)
            for (const GeoFeatureModel &f : features)
                for (const auto &ring : f.polygons())
                    points += std::size_t(ring.size());
    }
    state.counters["points"] = double(points);
}

} // namespace

BENCHMARK_CAPTURE(buildTable, divisions, boundary::divisionSource)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildTable, districts, boundary::districtSource)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildTable, upazilas, boundary::upazilaSource)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildTable, constituencies, boundary::constituencySource)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(loadLevel, loadDivisions, MapDataLoader::loadDivisions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadLevel, loadDistricts, MapDataLoader::loadDistricts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadLevel, loadUpazilas, MapDataLoader::loadUpazilas)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadLevel, loadConstituencies, MapDataLoader::loadConstituencies)->Unit(benchmark::kMillisecond);
