#include "input/kanaunits.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// About 200 characters of romaji in every kind of spelling, with ん, っ, ー, small kana,
// digits and symbols.
const QString kGuide = QStringLiteral(
    "chiketto wo katte tsuki ni iku shinbun wo yomu jouzu na tyairo no syatu to jama na "
    "kasi wo tabete fune ni noru lalilulelo no cyuui wo suru tika no jisho ga hosii "
    "konnnichiha matcha pa-teli- 3paku4ka kinnyoubi hon'ya xtu");

// Splits the whole guide, as a sentence is split once when it is shown.
void BM_SplitKanaUnits(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(splitKanaUnits(kGuide));
    state.SetItemsProcessed(state.iterations() * kGuide.size());
    state.counters["ns_per_char"] = benchmark::Counter(double(state.iterations() * kGuide.size()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SplitKanaUnits)->Unit(benchmark::kMicrosecond);

// Walks the guide unit by unit without copying, as a judgement at one place would.
void BM_MatchKanaUnitWalk(benchmark::State &state)
{
    qsizetype units = 0;
    for (auto _ : state) {
        for (qsizetype pos = 0; pos < kGuide.size(); ++units) {
            const KanaMatch match = matchKanaUnit(kGuide, pos);
            benchmark::DoNotOptimize(match);
            pos += match.length;
        }
    }
    state.counters["ns_per_unit"] =
        benchmark::Counter(double(units), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MatchKanaUnitWalk)->Unit(benchmark::kMicrosecond);

} // namespace
