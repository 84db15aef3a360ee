#include "corereplay.h"

#include "common/shiftjis.h"
#include "integrity/crc32.h"
#include "integrity/replaylog.h"
#include "play/coursereplay.h"
#include "registration/query.h"
#include "results/verifiedrequest.h"

#include <QFile>

#include <map>

namespace CoreReplay {

namespace {

// The question files of the built-in courses, as the server carries them, read once.
struct CourseFile
{
    QByteArray bytes;
    quint32 crc = 0;
};

const std::map<QString, CourseFile> &courseFiles()
{
    static const std::map<QString, CourseFile> files = [] {
        std::map<QString, CourseFile> read;
        for (const char *name : {"normal", "special", "apply", "mania"}) {
            QFile file(QStringLiteral(":/courses/%1.txt").arg(QLatin1String(name)));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            CourseFile course;
            course.bytes = file.readAll();
            course.crc = CRCCalc(course.bytes).toUInt(nullptr, 16);
            read.emplace(QString::fromLatin1(name), std::move(course));
        }
        return read;
    }();
    return files;
}

// The fourteen values read as the fourteen-field request is read, so that both ways of
// registering check the same things: each value percent-escaped in Shift-JIS, in the
// request's order.
std::optional<Submission> submissionOf(const QList<RankingRequest::Field> &values, QString *problem)
{
    QByteArray query;
    for (const auto &[key, value] : values) {
        const std::optional<QByteArray> bytes = ShiftJis::encode(value);
        if (!bytes) {
            *problem = QStringLiteral("%1 cannot be written in Shift-JIS").arg(key);
            return std::nullopt;
        }
        if (!query.isEmpty())
            query += '&';
        query += key.toLatin1() + '=' + bytes->toPercentEncoding(QByteArray(), QByteArray(), '%');
    }
    RegistrationQuery::Parsed parsed = RegistrationQuery::parse(query);
    if (!parsed.submission)
        *problem = parsed.error;
    return parsed.submission;
}

ReplayRefusal refused(const QString &reason)
{
    return ReplayRefusal{QStringLiteral("キーログを再生できません（%1）").arg(reason)};
}

} // namespace

ReplayOutcome replay(const QByteArray &body)
{
    std::variant<VerifiedRequest::Parsed, QString> read = VerifiedRequest::parse(body);
    if (const auto *problem = std::get_if<QString>(&read))
        return refused(*problem);
    const VerifiedRequest::Parsed &request = std::get<VerifiedRequest::Parsed>(read);

    QString problem;
    const std::optional<Submission> sent = submissionOf(request.values, &problem);
    if (!sent)
        return refused(problem);
    const auto course = courseFiles().find(request.settings.course);
    if (course == courseFiles().end())
        return refused(QStringLiteral("only the built-in courses can be re-played"));
    if (course->second.crc != request.fileCrc)
        return refused(QStringLiteral("the question file is not the built-in one"));

    std::variant<ReplayLog::Log, ReplayLog::Error> log = ReplayLog::decode(request.keyLog);
    if (const auto *error = std::get_if<ReplayLog::Error>(&log))
        return refused(ReplayLog::errorName(*error));
    const CourseReplay::Outcome outcome =
        CourseReplay::replay(course->second.bytes, request.settings, std::get<ReplayLog::Log>(log));
    if (!outcome.finished())
        return refused(outcome.problem.isEmpty() ? QStringLiteral("the log does not finish the course") : outcome.problem);
    const std::optional<QList<RankingRequest::Field>> fields = CourseReplay::resultFields(outcome);
    if (!fields)
        return refused(QStringLiteral("the re-played course has no check code"));

    // The re-play works out the result's own figures; the rest of the fourteen values
    // (nickname, comment, new-best flag, time checks, version) are the ones sent.
    QList<RankingRequest::Field> recomputedValues = request.values;
    for (auto &[key, value] : recomputedValues) {
        for (const auto &[workedOutKey, workedOut] : *fields) {
            if (key == workedOutKey)
                value = workedOut;
        }
    }
    const std::optional<Submission> recomputed = submissionOf(recomputedValues, &problem);
    if (!recomputed)
        return refused(problem);

    ReplayedRun run;
    run.sent = *sent;
    run.recomputed = *recomputed;
    run.recomputed.course = request.settings.course;
    run.timeline.intervalsMs = outcome.keyIntervalsMs;
    run.timeline.sentenceShownMs = outcome.sentenceShownAtMs;
    run.keyLog = request.keyLog;
    return run;
}

} // namespace CoreReplay
