// Building what the result screens show at once: a seat's centre cards (a card of four
// blocks per centre; seats have 95 to 210 centres) and the 300 seat cards, each laid out
// at the wide window's width and painted once.
#include "model/result_model.h"
#include "result_sample.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/responsive_list_view.h"
#include "widget/result/result_list_tile.h"
#include "data/ashon.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// Measures building, laying out, painting and destroying a full list of cards, since every
// iteration makes new widgets and its view goes out of scope inside the timed loop. Both
// benchmarks install the app style before creating a widget, then hand their cards to a
// ResponsiveListView and that view to layOutAndPaint. Centre rows are converted from JSON before
// timing, while seat cards convert their strings within it.
QList<ResultModel> centres(int count)
{
    // Being const, the JSON is not extended by operator[], so the centerResult key must exist.
    const auto seat = result_sample::constituency(20261216, 54, count);
    QList<ResultModel> rows;
    for (const auto &row : seat["centerResult"])
        rows.append(ResultModel::fromJson(row));
    return rows;
}

void layOutAndPaint(ResponsiveListView &list)
{
    list.resize(1280, 700);
    list.show();
    // Delivers the pending show and layout events, so that render meets a list already laid out.
    QCoreApplication::processEvents();
    QImage frame(1280, 700, QImage::Format_ARGB32_Premultiplied);
    // Declared after the image, so the painter ends before the image it draws on is destroyed.
    QPainter p(&frame);
    list.render(&p);
}

void BM_CentreCards(benchmark::State &state)
{
    Material::installAppStyle();
    const QList<ResultModel> rows = centres(int(state.range(0)));
    for (auto _ : state) {
        std::vector<QWidget *> tiles;
        for (const ResultModel &row : rows)
            tiles.push_back(new ResultListTile(row, true));
        ResponsiveListView list(tiles);
        layOutAndPaint(list);
    }
    // Counted in cards, which makes the rates for 100 and 210 centres directly comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CentreCards)->Arg(100)->Arg(210)->Unit(benchmark::kMillisecond);

void BM_SeatCards(benchmark::State &state)
{
    Material::installAppStyle();
    for (auto _ : state) {
        std::vector<QWidget *> cards;
        for (const auto &row : ashonList())
            cards.push_back(new BasicListTile(QString::fromStdString(row["constituencyNameBn"].get<std::string>()),
                                              QString::fromStdString(row["constituencyName"].get<std::string>()),
                                              QString::fromStdString(row["constituencyId"].get<std::string>()), [] {}));
        ResponsiveListView list(cards);
        layOutAndPaint(list);
    }
}
BENCHMARK(BM_SeatCards)->Unit(benchmark::kMillisecond);

} // namespace
