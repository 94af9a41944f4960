// The whole-country map's pointer work: the hit test that every hover event runs over
// the 300 seats (a point in the sea walks every ring; a point in the last seat of the
// list finds it last), and the polygon list that every rebuild of the map makes.
#include "platform/map/ring_geometry.h"
#include "provider/provider_whole_country_map.h"
#include "service/loader/map_data_loader.h"

#include <benchmark/benchmark.h>

namespace {

ProviderWholeCountryMap &loadedMap()
{
    static ProviderWholeCountryMap *map = [] {
        auto *m = new ProviderWholeCountryMap;
        m->initiate({});
        return m;
    }();
    return *map;
}

LatLng insideLastSeat()
{
    const ProviderWholeCountryMap &map = loadedMap();
    const GeoFeatureModel &last = map.features.last();
    const LatLngBounds b = calculateBounds({last});
    for (int i = 1; i < 200; ++i)
        for (int j = 1; j < 200; ++j) {
            const LatLng p{b.southWest.latitude + (b.northEast.latitude - b.southWest.latitude) * i / 200.0,
                           b.southWest.longitude + (b.northEast.longitude - b.southWest.longitude) * j / 200.0};
            if (map.findConstituencyAtPoint(p) == &map.features.last())
                return p;
        }
    return b.southWest;
}

void WholeCountryHitTest(benchmark::State &state, bool sea)
{
    const ProviderWholeCountryMap &map = loadedMap();
    const LatLng point = sea ? LatLng{21.0, 90.5} : insideLastSeat();
    for (auto _ : state)
        benchmark::DoNotOptimize(map.findConstituencyAtPoint(point));
}

void WholeCountryHitTestPlainRule(benchmark::State &state)
{
    // Every ring of every seat without the box pre-test: what the rule costs alone.
    const ProviderWholeCountryMap &map = loadedMap();
    const LatLng point{21.0, 90.5};
    for (auto _ : state) {
        bool any = false;
        for (const GeoFeatureModel &f : map.features)
            for (const auto &ring : f.polygons())
                any |= isPointInPolygon(point, ring, RingRule::nudgedNorth);
        benchmark::DoNotOptimize(any);
    }
}

void WholeCountryPolygons(benchmark::State &state)
{
    const ProviderWholeCountryMap &map = loadedMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(map.getPolygons());
}

} // namespace

BENCHMARK_CAPTURE(WholeCountryHitTest, sea, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeCountryHitTest, lastSeat, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeCountryHitTestPlainRule)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeCountryPolygons)->Unit(benchmark::kMicrosecond);
