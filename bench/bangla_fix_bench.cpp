// The two text lines of one voter slip through the legacy-font converter; a
// centre of 5,000 voters converts 10,000 such lines.
#include "merundal/bangla_text_extension.h"

#include <QString>
#include <benchmark/benchmark.h>

static void BM_FixSlipLines(benchmark::State &state)
{
    const QString centre = QStringLiteral("কেন্দ্র: কাশিমপুর সরকারি প্রাথমিক বিদ্যালয় (পূর্ব অংশ)");
    const QString name = QStringLiteral("মোছাঃ শর্মিলা খাতুন, পিতা: মৃত আব্দুল কুদ্দুস মোল্লা, মাতা: রোকেয়া বেগম");
    for (auto _ : state) {
        benchmark::DoNotOptimize(BanglaTextExtension::fix(centre));
        benchmark::DoNotOptimize(BanglaTextExtension::fix(name));
    }
}
BENCHMARK(BM_FixSlipLines)->Unit(benchmark::kMicrosecond);
