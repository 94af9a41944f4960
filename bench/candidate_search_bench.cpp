// The candidate list's search: one query over the sample sheet's 300 rows (six columns
// lower-cased and searched per row), and the grid's refresh after it (the new cell
// count laid out and the cards in view built and painted at the wide window's size).
#include "candidate_sample.h"
#include "config/settings.h"
#include "test_service.h"
#include "provider/all_candidates_state.h"
#include "view/candidates/candidate_grid.h"
#include "view/candidates/candidate_card.h"
#include "widget/material.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const CandidateRows &sampleRows()
{
    static const CandidateRows rows = [] {
        const std::string csv = candidate_sample::sheetCsv();
        auto sheet = CandidateSheet::read(QByteArray::fromStdString(csv), CandidateSheet::Cells::AsRead);
        return sheet ? sheet->rows : CandidateRows{};
    }();
    return rows;
}

void BM_CandidateSearch(benchmark::State &state)
{
    const CandidateRows &rows = sampleRows();
    // A partner party's initial (in some seats) and a district's name (in its seats).
    const QString query = state.range(0) == 0 ? QStringLiteral("ncp") : QStringLiteral("ঢাকা");
    std::size_t found = 0;
    for (auto _ : state) {
        CandidateRows out = filterCandidateRows(rows, query);
        found = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["rows"] = double(rows.size());
    state.counters["found"] = double(found);
}
BENCHMARK(BM_CandidateSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CandidateGridRefresh(benchmark::State &state)
{
    Material::installAppStyle();
    // Photo addresses need the settings; no service runs, so every photo fails at once.
    if (auto settings = Settings::fromJson(QByteArray::fromStdString(TestService().settingsJson()), nullptr))
        Settings::setInstance(*settings);
    const CandidateRows found = filterCandidateRows(sampleRows(), QStringLiteral("ঢাকা"));
    CandidateGrid grid([&found](int i) -> QWidget * {
        const CandidateRow &r = found[std::size_t(i)];
        return new CandidateCard(r.text(u"candidateBn"), r.text(u"constituencyBn"), r.text(u"party"),
                                 r.value(u"constituencyId"));
    });
    grid.resize(1334, 640);
    grid.show();
    QCoreApplication::processEvents();
    QImage frame(1334, 640, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid.setCount(int(found.size()));
        QCoreApplication::processEvents();
        QPainter p(&frame);
        grid.render(&p);
    }
    state.counters["cells"] = double(grid.liveCells().size());
}
BENCHMARK(BM_CandidateGridRefresh)->Unit(benchmark::kMillisecond);

} // namespace
