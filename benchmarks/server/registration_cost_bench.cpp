// What a registration costs the ranking server, the fourteen-field request against the
// verified one with its key log, for the same finished course (APPLY typed through the
// game's own course run):
// - the checks alone, on one thread: reading the request, the game's evaluation and
//   check code worked out again, the plausibility of the counts; for the verified
//   request also the re-play of its key log over the course and the timing checks;
// - the whole registration through RegistrationService into a SQLite store on disk,
//   one at a time (each waits for its commit), as a server's database thread does it.
// The ratio of the two figures is the verified request's cost in fourteen-field ones.

#include "registration/corereplay.h"
#include "registration/keytiming.h"
#include "registration/plausibility.h"
#include "registration/query.h"
#include "registration/registrationservice.h"
#include "registration/verification.h"
#include "results/rankingrequest.h"
#include "results/verifiedrequest.h"
#include "store/store.h"

#include "typedcourse.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Course
{
    QByteArray query; // the fourteen-field request's query, as it travels
    QByteArray body;  // the verified request's body
};

const Course &course()
{
    static const Course typed = [] {
        QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/apply.txt"));
        file.open(QIODevice::ReadOnly);
        const CourseReplay::Settings settings{.course = QStringLiteral("apply"), .inputView = 1};
        TypedCourse played = typeCourseAsTypist(file.readAll(), settings, 0);
        played.g.strUserName = QStringLiteral("sora");
        played.g.strComment = QStringLiteral("bench");
        played.g.intNetRanking = 1;
        const QByteArray target = RankingRequest::transportForm(RankingRequest::address(played.g, false).value());
        return Course{target.mid(target.indexOf('?') + 1), VerifiedRequest::body(played.g, false).value()};
    }();
    return typed;
}

// The fourteen-field request with a nickname of its own, so that each is a new result.
QByteArray queryNamed(int i)
{
    QByteArray query = course().query;
    return query.replace("Name=sora", "Name=sora" + QByteArray::number(i));
}

QByteArray bodyNamed(int i)
{
    QByteArray body = course().body;
    return body.replace("\"Name\":\"sora\"", "\"Name\":\"sora" + QByteArray::number(i) + '"');
}

void BM_ChecksFourteenFields(benchmark::State &state)
{
    const QByteArray query = course().query;
    for (auto _ : state) {
        const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(query);
        benchmark::DoNotOptimize(verifySubmission(*parsed.submission));
        benchmark::DoNotOptimize(Plausibility::problem(*parsed.submission));
    }
}
BENCHMARK(BM_ChecksFourteenFields)->Unit(benchmark::kMicrosecond);

void BM_ChecksVerified(benchmark::State &state)
{
    const QByteArray body = course().body;
    for (auto _ : state) {
        const ReplayOutcome outcome = CoreReplay::replay(body);
        const ReplayedRun &run = std::get<ReplayedRun>(outcome);
        benchmark::DoNotOptimize(ReplayCheck::firstDifference(run.sent, run.recomputed));
        benchmark::DoNotOptimize(verifySubmission(run.sent));
        benchmark::DoNotOptimize(Plausibility::problem(run.sent));
        benchmark::DoNotOptimize(KeyTiming::problem(run.timeline));
    }
    state.counters["body_bytes"] = double(body.size());
}
BENCHMARK(BM_ChecksVerified)->Unit(benchmark::kMicrosecond);

// The whole registration into a SQLite store, one after another; arg 1 is the verified one.
void BM_RegisterIntoSqlite(benchmark::State &state)
{
    const bool verified = state.range(0) == 1;
    QTemporaryDir folder;
    QString error;
    std::unique_ptr<RankingStore> store = openStore(folder.filePath(QStringLiteral("ranking.db")), &error);
    if (!store) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    RegistrationService service(*store, 0, ServerClock::system());
    int i = 0;
    for (auto _ : state) {
        RegistrationService::Outcome outcome;
        if (verified) {
            outcome = service.submitReplayed(QStringLiteral("127.0.0.1"), CoreReplay::replay(bodyNamed(++i)));
        } else {
            const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(queryNamed(++i));
            outcome = service.submit(QStringLiteral("127.0.0.1"), parsed.submission, parsed.error);
        }
        if (outcome.kind != RegistrationService::Outcome::Kind::Stored) {
            state.SkipWithError("a registration was not stored");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegisterIntoSqlite)->Arg(0)->Arg(1)->ArgName("verified")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
