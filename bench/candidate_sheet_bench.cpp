#include "platform/json_depth.h"
#include "service/candidate_sheet.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

QByteArray sheetOf(int columns, int rows)
{
    QByteArrayList names;
    for (int c = 0; c < columns; ++c)
        names << "c" + QByteArray::number(c);
    QByteArray body = names.join(',') + "\r\n";
    for (int r = 0; r < rows; ++r) {
        QByteArrayList cells;
        for (int c = 0; c < columns; ++c)
            cells << "ঢাকা-" + QByteArray::number(r);
        body += cells.join(',') + "\r\n";
    }
    return body;
}

} // namespace

// Reading grows with the sheet's cells, not with columns squared: compare the widths
// at the same number of cells.
static void BM_CandidateSheetRead(benchmark::State &state)
{
    const int columns = int(state.range(0));
    const QByteArray body = sheetOf(columns, 200000 / columns);
    for (auto _ : state)
        benchmark::DoNotOptimize(CandidateSheet::read(body, CandidateSheet::Cells::AsRead));
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_CandidateSheetRead)->Arg(20)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The nesting check that runs ahead of every parse of outside JSON.
static void BM_JsonDepthCheck(benchmark::State &state)
{
    std::string text = "[";
    for (int i = 0; i < 20000; ++i)
        text += R"({"id":501100001,"nameBn":"মোছাঃ রহিমা খাতুন","voterNo":"5011000001","centerId":5011},)";
    text.back() = ']';
    for (auto _ : state)
        benchmark::DoNotOptimize(jsonTooDeepAt(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonDepthCheck)->Unit(benchmark::kMillisecond);
