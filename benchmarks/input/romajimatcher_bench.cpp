#include "common/globals.h"
#include "input/romajimatcher.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdlib>
#include <new>

// Every allocation of the program is counted, so that a benchmark can tell how many its
// loop made.
namespace {
long long g_allocations = 0;
}

void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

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

// The same sentences typed as an input method takes them: nn for ん, xtu and doubled
// letters for っ, kana by kana for some contracted sounds, and the spellings the game's
// own table has.
const QString kImeGuide = QStringLiteral(
    "konnnichiha kitte wo katte tuki ni iku sinbun wo yomu zyouzu na tyairo no syatu to "
    "kyakusenn no pa-thi- he iku tyekku sita sannmon no kotti de sinnya ni koudo wo kaku "
    "sya syu syo tya tyu tyo zya zyu zyo wisuki- sennenn");
const QString kImeKeys = QStringLiteral(
    "konnnichiha kixtute wo katte tsuki ni iku shinbun wo yomu jouzu na chairo no shatsu to "
    "kilyakusen no pa-texi- he iku chekku shita sanmon no kocchi de shin'ya ni koudo wo kaku "
    "sha shu sho cha chu cho ja ju jo uxisuki- sexnenn");

void judgeStream(benchmark::State &state, const QString &guide, const QString &keys, bool ime)
{
    Globals g;
    long long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.intAllType = 0;
        RomajiMatcher matcher(g.intAllType);
        matcher.setImeSpellings(ime);
        matcher.loadSentence(guide);
        const long long before = g_allocations;
        state.ResumeTiming();
        for (const QChar key : keys)
            benchmark::DoNotOptimize(matcher.judgeKey(qint16(key.unicode())));
        state.PauseTiming();
        allocations += g_allocations - before;
        state.ResumeTiming();
        if (matcher.typed() != keys) {
            state.SkipWithError("the key stream was not accepted as a whole");
            break;
        }
    }
    const double keyCount = double(state.iterations() * keys.size());
    state.SetItemsProcessed(state.iterations() * keys.size());
    state.counters["ns_per_key"] = benchmark::Counter(keyCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_key"] = double(allocations) / keyCount;
}

void BM_JudgeKeyStream(benchmark::State &state)
{
    judgeStream(state, kGuide, kKeys, false);
}
BENCHMARK(BM_JudgeKeyStream)->Unit(benchmark::kMicrosecond);

// The input method's spellings on, over the same kind of sentence.
void BM_JudgeKeyStreamIme(benchmark::State &state)
{
    judgeStream(state, kImeGuide, kImeKeys, true);
}
BENCHMARK(BM_JudgeKeyStreamIme)->Unit(benchmark::kMicrosecond);

// The sentence the game's own table judges, with the input method's spellings on: the
// cost of reading the guide as kana units on the same keys.
void BM_JudgeKeyStreamImeOnTableKeys(benchmark::State &state)
{
    judgeStream(state, kGuide, kKeys, true);
}
BENCHMARK(BM_JudgeKeyStreamImeOnTableKeys)->Unit(benchmark::kMicrosecond);

// Loading a sentence: with the input method's spellings the guide is split into units.
void BM_LoadSentence(benchmark::State &state)
{
    Globals g;
    RomajiMatcher matcher(g.intAllType);
    matcher.setImeSpellings(state.range(0) != 0);
    for (auto _ : state)
        matcher.loadSentence(kImeGuide);
    state.SetLabel(state.range(0) ? "ime" : "table");
}
BENCHMARK(BM_LoadSentence)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
