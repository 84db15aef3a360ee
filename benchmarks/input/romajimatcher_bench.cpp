#include "common/globals.h"
#include "input/romajimatcher.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// About 200 characters of guide, and keys that take the other spelling wherever the
// guide offers one, so that many keys go through a rewrite.
const QString kGuide = QStringLiteral(
    "tiketto wo katte tuki ni iku sinbun wo yomu zyouzu na tyairo no syatu to jama na "
    "kasi wo tabete hune ni noru lalilulelo no tyuui wo suru tika no zisyo ga hosii "
    "sya syu syo tya tyu tyo zya zyu zyo");
const QString kKeys = QStringLiteral(
    "chiketto wo katte tsuki ni iku shinbun wo yomu jouzu na chairo no shatsu to jyama na "
    "kashi wo tabete fune ni noru xaxixuxexo no cyuui wo suru chika no jisho ga hoshii "
    "sha shu sho cha chu cho ja ju jo");

void BM_JudgeKeyStream(benchmark::State &state)
{
    Globals g;
    for (auto _ : state) {
        state.PauseTiming();
        g.intAllType = 0;
        RomajiMatcher matcher(g.intAllType);
        matcher.loadSentence(kGuide);
        state.ResumeTiming();
        for (const QChar key : kKeys)
            benchmark::DoNotOptimize(matcher.judgeKey(qint16(key.unicode())));
        if (matcher.typed() != kKeys) {
            state.SkipWithError("the key stream was not accepted as a whole");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys.size());
    state.counters["ns_per_key"] = benchmark::Counter(double(state.iterations() * kKeys.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JudgeKeyStream)->Unit(benchmark::kMicrosecond);

} // namespace
