#include "play/questionfile.h"
#include "play/respelling.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Romaji that every step of the respelling rewrites, repeated to the given length.
QString guideOfLength(qsizetype length)
{
    const QString piece = QStringLiteral("shichitsujijachahulaxo ");
    QString guide = piece.repeated(length / piece.size() + 1);
    guide.truncate(length);
    return guide;
}

// The respelling of one guide, from a sentence's length up to far past anything a file
// may hold. The fitted complexity shows whether the time grows with the length alone.
void BM_RespellGuide(benchmark::State &state)
{
    const QString guide = guideOfLength(state.range(0));
    SpellingChoices choices;
    choices.intZi = choices.intTi = choices.intTu = choices.intSi = choices.intZya = choices.intTya = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(respellGuide(guide, choices));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_RespellGuide)->RangeMultiplier(10)->Range(100, 10'000'000)->Complexity()->Unit(benchmark::kMillisecond);

// Loading files of the given kind: a full course of 513 records, and the two refusals
// that a hostile file meets (over the size limit; far more records than fit).
void BM_FileLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("course.txt"));
    QByteArray bytes;
    const char *expected = "";
    switch (state.range(0)) {
    case 0:
        for (int i = 0; i < 512; ++i)
            bytes += "sentence number " + QByteArray::number(i) + ",bunnobanngou " + QByteArray::number(i) + "\r\n";
        bytes += "\x8f\x49\x82\xed\x82\xe8,owari\r\n";
        expected = "a full course";
        break;
    case 1:
        bytes = QByteArray("a,b\r\n").repeated(20'000'000 / 5);
        expected = "20 MB of records (over the size limit)";
        break;
    case 2:
        bytes = QByteArray("a,b\r\n").repeated(QuestionFileLimits::kMaxFileBytes / 5);
        expected = "4 MB of records (too many)";
        break;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the course file");
        return;
    }
    file.close();
    state.SetLabel(expected);
    QuestionList list;
    for (auto _ : state)
        benchmark::DoNotOptimize(FileLoad(list, path));
}
BENCHMARK(BM_FileLoad)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
