// The whole-country result table: what a ProviderResult notification costs it (the 300
// seat rows ranked and set, and the visible part painted at 1280×800), and one seat
// search over the 300 rows followed by that refresh. Their floors are a plain
// QTableWidget holding the same rows (the name, the three leading parties with their
// votes, the arrow) in rows of the same height, rebuilt and painted the same way.
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "provider/whole_country_search.h"
#include "result_sample.h"
#include "widget/whole_country/whole_country_result_table.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

// Both rebuild benchmarks and searchAndShow() call this before their timed loop, so parsing the
// JSON and building the models stay out of the measured time.
QList<ConstituencyResultModel> sampleSeats()
{
    QList<ConstituencyResultModel> seats;
    for (const auto &row : nlohmann::json::parse(result_sample::mapJson(20261216)))
        seats.append(ConstituencyResultModel::fromJson(row));
    return seats;
}

// The providers are registered before the widget is made and dropped after it is gone, so whatever
// the table looks up in AppRoot exists for its whole life. That order is why the table sits behind
// a unique_ptr: a plain member would be destroyed only after the destructor body, when AppRoot has
// already been reset.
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

// The region cuts the painting to the top 800 pixels, because a grid holding 300 rows can be far
// taller than the window. The painter ends with the function, so the drawing is complete when the
// iteration ends.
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
        // The explicit rebuild() is timed together with setResults(); the search benchmark goes
        // from setResults() straight to painting.
        t.table->rebuild();
        paintVisible(t.table->seatGrid(), image);
    }
    state.counters["rows"] = double(t.table->seatGrid()->rows().size());
}

// One seat search ("ঢাকা") over the 300 seats each iteration, its rows handed to `show`.
template <typename Show>
void searchAndShow(benchmark::State &state, Show show)
{
    // The search is shared by the real table and its floor, so the two timings differ only in what
    // `show` does with the rows.
    const QList<ConstituencyResultModel> seats = sampleSeats();
    for (auto _ : state) {
        // The query is normalised inside the loop, so that work is timed with the search.
        const auto rows = WholeCountrySearch::filterResults(WholeCountrySearch::normalisedQuery(QStringLiteral(" ঢাকা ")), seats);
        show(rows);
        benchmark::DoNotOptimize(rows.size());
    }
}

void WholeCountrySearchAndRefresh(benchmark::State &state)
{
    Table t;
    QImage image(640, 800, QImage::Format_ARGB32_Premultiplied);
    searchAndShow(state, [&](const QList<ConstituencyResultModel> &rows) {
        t.table->setResults(rows);
        paintVisible(t.table->seatGrid(), image);
    });
}

// The floor: the same rows as plain items.
struct PlainTable {
    PlainTable()
    {
        table.setColumnCount(5);
        table.setHorizontalHeaderLabels({QStringLiteral("আসন"), QStringLiteral("1st"), QStringLiteral("2nd"),
                                         QStringLiteral("3rd"), QString()});
        table.verticalHeader()->hide();
        // The default section size also applies to rows added later, so setRows() need not set
        // heights. With the grid's own row and header heights, about as many rows fall into the
        // 800 pixels as in the real table.
        table.verticalHeader()->setDefaultSectionSize(ResultGrid::rowHeight);
        table.horizontalHeader()->setFixedHeight(ResultGrid::headerHeight);
        table.resize(640, 800);
    }
    void setRows(const QList<ConstituencyResultModel> &seats)
    {
        // Going through zero rows deletes the old items, so each pass builds the table anew.
        // setItem() hands each item to the table, which is why nothing here deletes them.
        table.setRowCount(0);
        table.setRowCount(int(seats.size()));
        for (int r = 0; r < seats.size(); ++r) {
            const ConstituencyResultModel &seat = seats[r];
            table.setItem(r, 0, new QTableWidgetItem(seat.constituencyName));
            const QList<PartyVote> parties = WholeCountryTable::getTopThreeParties(seat);
            // The three party columns are filled even when a seat has fewer parties: with two, k =
            // 0 and 1 fill columns 1 and 2, and k = 2 puts "-" in column 3.
            for (int k = 0; k < 3; ++k) {
                const QString text = k < parties.size() ? parties[k].name + QLatin1Char('\n')
                                                              + WholeCountryTable::voteText(parties[k].votes)
                                                        : QStringLiteral("-");
                auto *item = new QTableWidgetItem(text);
                item->setTextAlignment(Qt::AlignCenter);
                table.setItem(r, k + 1, item);
            }
            table.setItem(r, 4, new QTableWidgetItem(QStringLiteral(">")));
        }
    }
    QTableWidget table;
};

void WholeCountryTableRebuildFloor(benchmark::State &state)
{
    const QList<ConstituencyResultModel> seats = sampleSeats();
    PlainTable t;
    QImage image(640, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        t.setRows(seats);
        paintVisible(&t.table, image);
    }
    state.counters["rows"] = double(t.table.rowCount());
}

void WholeCountrySearchAndRefreshFloor(benchmark::State &state)
{
    PlainTable t;
    QImage image(640, 800, QImage::Format_ARGB32_Premultiplied);
    searchAndShow(state, [&](const QList<ConstituencyResultModel> &rows) {
        t.setRows(rows);
        paintVisible(&t.table, image);
    });
}

} // namespace

BENCHMARK(WholeCountryTableRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeCountryTableRebuildFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeCountrySearchAndRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeCountrySearchAndRefreshFloor)->Unit(benchmark::kMillisecond);
