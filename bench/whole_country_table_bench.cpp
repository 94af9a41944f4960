// The whole-country result table: what a ProviderResult notification costs it (the 300
// seat rows ranked and set, and the visible part painted at 1280×800), and one seat
// search over the 300 rows followed by that refresh.
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "provider/whole_country_search.h"
#include "result_sample.h"
#include "widget/whole_country/whole_country_result_table.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

QList<ConstituencyResultModel> sampleSeats()
{
    QList<ConstituencyResultModel> seats;
    for (const auto &row : nlohmann::json::parse(result_sample::mapJson(20261216)))
        seats.append(ConstituencyResultModel::fromJson(row));
    return seats;
}

struct Table {
    Table()
    {
        AppRoot::reset();
        AppRoot::registerProvider<ProviderResult>();
        AppRoot::registerProvider<ProviderWholeCountryMap>();
        table = std::make_unique<WholeCountryResultTable>();
        table->resize(640, 800);
    }
    ~Table()
    {
        table.reset();
        AppRoot::reset();
    }
    std::unique_ptr<WholeCountryResultTable> table;
};

void paintVisible(QWidget *grid, QImage &image)
{
    QPainter painter(&image);
    grid->render(&painter, QPoint(), QRegion(0, 0, grid->width(), 800));
}

void WholeCountryTableRebuild(benchmark::State &state)
{
    const QList<ConstituencyResultModel> seats = sampleSeats();
    Table t;
    QImage image(640, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        t.table->setResults(seats);
        t.table->rebuild();
        paintVisible(t.table->seatGrid(), image);
    }
    state.counters["rows"] = double(t.table->seatGrid()->rows().size());
}

void WholeCountrySearchAndRefresh(benchmark::State &state)
{
    const QList<ConstituencyResultModel> seats = sampleSeats();
    Table t;
    QImage image(640, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const auto rows = WholeCountrySearch::filterResults(WholeCountrySearch::normalisedQuery(QStringLiteral(" ঢাকা ")), seats);
        t.table->setResults(rows);
        paintVisible(t.table->seatGrid(), image);
        benchmark::DoNotOptimize(rows.size());
    }
}

} // namespace

BENCHMARK(WholeCountryTableRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeCountrySearchAndRefresh)->Unit(benchmark::kMillisecond);
