/*
 * Times three text helpers in isolation: digit formatting over changing amounts, then a party
 * lookup and an area-name clean-up on fixed input.
 */
#include "service/global_function.h"
#include "service/local_function.h"
#include "service/political_party.h"

#include <benchmark/benchmark.h>

static void BM_CurrencyDigitToBangla(benchmark::State &state)
{
    qint64 n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(englishToBanglaDigit(currencyDigit(n)));
        // Amounts run 0, 7919, 15838, so longer runs format numbers with more digits.
        n += 7919;
    }
}
BENCHMARK(BM_CurrencyDigitToBangla);

static void BM_PartyLookupByFullName(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(getPartyFromPartyFullName(QStringLiteral("gonotantri party")));
}
BENCHMARK(BM_PartyLookupByFullName);

static void BM_NormalizeAreaName(benchmark::State &state)
{
    // The literal's text is static data, so making the argument adds no allocation to the timed
    // loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(normalizeAreaName(QStringLiteral(" Dhaka North City Corporation-012 ")));
}
BENCHMARK(BM_NormalizeAreaName);
