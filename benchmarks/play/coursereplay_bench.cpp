#include "integrity/replaylog.h"
#include "play/coursereplay.h"

#include "typedcourse.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace {

// The shipped mania course, typed to its end with a wrong key now and then, as the
// ranking server receives it: the file, the settings and the encoded log.
struct ManiaRun
{
    QByteArray file;
    CourseReplay::Settings settings;
    QByteArray encodedLog;
    int keys = 0;
};

const ManiaRun &maniaRun()
{
    static const ManiaRun run = [] {
        ManiaRun r;
        QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/mania.txt"));
        if (file.open(QIODevice::ReadOnly))
            r.file = file.readAll();
        r.settings.course = QStringLiteral("mania");
        const TypedCourse played = typeCourseAsTypist(r.file, r.settings, 25);
        r.encodedLog = played.g.keyLog;
        r.keys = played.g.intAllType;
        return r;
    }();
    return run;
}

// Decoding the log and re-playing the whole course: what the server spends on one result.
void BM_ReplayManiaCourse(benchmark::State &state)
{
    const ManiaRun &run = maniaRun();
    if (run.encodedLog.isEmpty()) {
        state.SkipWithError("the mania course did not finish");
        return;
    }
    for (auto _ : state) {
        const auto log = ReplayLog::decode(run.encodedLog);
        const CourseReplay::Outcome outcome =
            CourseReplay::replay(run.file, run.settings, std::get<ReplayLog::Log>(log));
        benchmark::DoNotOptimize(outcome.checkCode);
    }
    state.counters["keys"] = run.keys;
    state.counters["log_bytes"] = double(run.encodedLog.size());
    state.counters["packed_bytes"] = double(ReplayLog::pack(std::get<ReplayLog::Log>(ReplayLog::decode(run.encodedLog))).size());
}
BENCHMARK(BM_ReplayManiaCourse)->Unit(benchmark::kMicrosecond);

// Decoding alone: the version byte, the inflation and the event reader.
void BM_DecodeManiaLog(benchmark::State &state)
{
    const ManiaRun &run = maniaRun();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplayLog::decode(run.encodedLog));
}
BENCHMARK(BM_DecodeManiaLog)->Unit(benchmark::kMicrosecond);

} // namespace
