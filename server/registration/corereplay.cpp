/*
 * Checks and re-runs typing results from their key logs against the question files of the built-in
 * courses, which are loaded once from Qt resources into a map shared by every caller. replay
 * parses a verified request, turns the fourteen sent values into a Submission, requires a built-in
 * course whose checksum matches, decodes and replays the key log, then puts the re-played figures
 * in place of the sent ones and parses again, answering both submissions with the key timeline.
 * spellingText and settingsOf turn replay settings into query text and back. playBack re-runs a
 * course from a key log on a stepped clock and records every key and sentence, timed from the
 * "GO!!" moment.
 */
#include "corereplay.h"

#include "common/shiftjis.h"
#include "integrity/crc32.h"
#include "integrity/replaylog.h"
#include "play/coursereplay.h"
#include "play/courserun.h"
#include "registration/query.h"
#include "results/verifiedrequest.h"

#include <QFile>
#include <QTime>
#include <QUrlQuery>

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
    // A function-local static: the map is built on the first call only, and later calls share it.
    static const std::map<QString, CourseFile> files = [] {
        std::map<QString, CourseFile> read;
        for (const char *name : {"normal", "special", "apply", "mania"}) {
            QFile file(QStringLiteral(":/courses/%1.txt").arg(QLatin1String(name)));
            // A course whose resource cannot be opened is left out of the map, so replay refuses
            // it as not built-in and playBack returns nothing for it.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            CourseFile course;
            course.bytes = file.readAll();
            // CRCCalc answers hex text; parsing it in base 16 gives the number compared with the
            // request's fileCrc, and text that does not parse gives 0.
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
    // Pairs are joined with '&' in the given order; with no characters excluded or added,
    // unreserved ones stay as they are, so a value "12.5" stays "12.5" while Shift-JIS bytes of
    // other characters become %XX.
    QByteArray query;
    for (const auto &[key, value] : values) {
        const std::optional<QByteArray> bytes = ShiftJis::encode(value);
        // A value holding a character Shift-JIS lacks refuses the whole submission, naming its
        // key.
        if (!bytes) {
            *problem = QStringLiteral("%1 cannot be written in Shift-JIS").arg(key);
            return std::nullopt;
        }
        if (!query.isEmpty())
            query += '&';
        query += key.toLatin1() + '=' + bytes->toPercentEncoding(QByteArray(), QByteArray(), '%');
    }
    RegistrationQuery::Parsed parsed = RegistrationQuery::parse(query);
    // The parse error is copied only on failure; on success *problem is left as it was.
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

    // Each check below returns at once on failure, so the refusal names the first check that
    // failed.
    QString problem;
    const std::optional<Submission> sent = submissionOf(request.values, &problem);
    if (!sent)
        return refused(problem);
    // The course is looked up by the settings' name, not by the course among the sent values.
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
    // Each sent key takes the re-played value of the same key; re-played keys absent from the sent
    // list are not added, the request's order is kept, and a key re-played twice takes the later
    // value.
    for (auto &[key, value] : recomputedValues) {
        for (const auto &[workedOutKey, workedOut] : *fields) {
            if (key == workedOutKey)
                value = workedOut;
        }
    }
    // Parsing again puts the re-played figures through the same checks as the sent ones.
    const std::optional<Submission> recomputed = submissionOf(recomputedValues, &problem);
    if (!recomputed)
        return refused(problem);

    ReplayedRun run;
    run.sent = *sent;
    run.recomputed = *recomputed;
    // The stored course is the one actually re-played, whatever course the sent values named.
    run.recomputed.course = request.settings.course;
    run.timeline.intervalsMs = outcome.keyIntervalsMs;
    run.timeline.sentenceShownMs = outcome.sentenceShownAtMs;
    run.keyLog = request.keyLog;
    run.spelling = spellingText(request.settings);
    return run;
}

// Joins each named setting as name=value with '&', so two settings a=1 and b=0 give "a=1&b=0";
// settingsOf reads this form back.
QString spellingText(const CourseReplay::Settings &settings)
{
    QStringList pairs;
    for (const auto &[name, value] : settings.named())
        pairs.append(name + QLatin1Char('=') + QString::number(value));
    return pairs.join(QLatin1Char('&'));
}

std::optional<CourseReplay::Settings> settingsOf(const QString &course, const QString &spelling)
{
    CourseReplay::Settings settings;
    settings.course = course;
    const QUrlQuery query(spelling);
    // These pointers are paired with settings.named() by position, so both lists must keep the
    // same order and length.
    qint16 *const fields[] = {&settings.zi,  &settings.ti,  &settings.tu,  &settings.si,        &settings.fu,
                              &settings.sya, &settings.zya, &settings.tya, &settings.la,
                              &settings.inputView, &settings.imeSpellings};
    const QList<std::pair<QString, qint16>> names = settings.named();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!query.hasQueryItem(names[i].first))
            return std::nullopt;
        bool ok = false;
        const int value = query.queryItemValue(names[i].first).toInt(&ok);
        // Every named setting must be present as a single digit; "12", "-1" or "x" refuses the
        // whole spelling, while extra items in the text are ignored.
        if (!ok || value < 0 || value > 9)
            return std::nullopt;
        *fields[i] = qint16(value);
    }
    return settings;
}

std::optional<PlayedRun> playBack(const QString &course, const QString &spelling, const QByteArray &keyLog)
{
    const auto file = courseFiles().find(course);
    const std::optional<CourseReplay::Settings> settings = settingsOf(course, spelling);
    if (file == courseFiles().end() || !settings)
        return std::nullopt;
    std::variant<ReplayLog::Log, ReplayLog::Error> decoded = ReplayLog::decode(keyLog);
    if (!std::holds_alternative<ReplayLog::Log>(decoded))
        return std::nullopt;
    const ReplayLog::Log &log = std::get<ReplayLog::Log>(decoded);

    Globals g;
    settings->applyTo(g);

    // The same course run as the check of the result, with the clock at each event's
    // moment; what it is told at each step is written down instead of only counted.
    qint64 now = 0;
    // The first clock reads now by reference, so advancing now before each event sets the time the
    // run sees; the other clock always answers midnight.
    CourseRun run(g, GameFiles(QString()), [&now] { return now; }, [] { return QTime(0, 0); });
    run.useQuestionText(file->second.bytes);
    run.start();
    // The first count-down step must be Ready, or the log cannot start from this state.
    if (run.countDownTick().kind != CourseRun::CountDownStep::Kind::Ready)
        return std::nullopt;

    // Moments are taken from Start here and made relative to "GO!!" at the end.
    PlayedRun played;
    played.course = course;
    played.keys.reserve(std::size_t(log.keyCount()));
    qint64 goAt = -1;
    bool sentenceDue = false; // the last key completed its sentence: the next is up already
    // Opens an entry shown and done at the current moment with no keys yet; none is opened once
    // the course has finished.
    const auto showSentence = [&] {
        if (run.stage() != CourseRun::Stage::Finished)
            played.sentences.push_back(PlayedSentence{run.sentence(), QString(), now, now, 0});
    };
    for (const ReplayLog::Event &e : log.events) {
        now += e.delayMs;
        switch (e.kind) {
        case ReplayLog::EventKind::Key: {
            // A key after the course has finished refuses the log.
            if (run.stage() == CourseRun::Stage::Finished)
                return std::nullopt;
            const CourseRun::KeyStep step = run.key(qint16(e.code));
            if (step.outcome.verdict == RomajiMatcher::Verdict::Escape)
                return std::nullopt;
            PlayedKey key;
            key.atMs = now;
            // A negative sentence index, as before "GO!!", counts as sentence 0.
            key.sentence = std::max<int>(step.sentence, 0);
            key.code = e.code;
            key.missed = step.outcome.verdict != RomajiMatcher::Verdict::Accepted;
            if (!step.beforeGo)
                key.position = int(step.sentenceAdvanced ? step.completedGuide.size() : run.typed().size());
            played.keys.push_back(key);
            // Keys before the first sentence is shown have no entry to update.
            if (played.sentences.empty())
                break;
            // An index past the shown sentences updates the latest one instead.
            PlayedSentence &sentence = played.sentences[std::min(std::size_t(key.sentence), played.sentences.size() - 1)];
            sentence.doneAtMs = now;
            if (step.sentenceAdvanced)
                sentence.guide = step.completedGuide;
            sentenceDue = step.sentenceAdvanced;
            break;
        }
        case ReplayLog::EventKind::Go:
            // A Go event must meet the run's own count-down reaching Go, or the log and the run
            // disagree.
            if (run.countDownTick().kind != CourseRun::CountDownStep::Kind::Go)
                return std::nullopt;
            goAt = now;
            showSentence();
            break;
        case ReplayLog::EventKind::SentenceShown:
            if (!sentenceDue) {
                // A sentence that needed no key comes up by the sentence check.
                const int before = run.questions().intQuestion;
                // The check must move on to the next question; if it does not, the event does not
                // match the run and the log is refused.
                run.sentenceCheck();
                if (run.questions().intQuestion == before)
                    return std::nullopt;
            }
            sentenceDue = false;
            showSentence();
            break;
        }
    }
    // A log that leaves the course unfinished or never reaches "GO!!" gives nothing.
    if (run.stage() != CourseRun::Stage::Finished || goAt < 0)
        return std::nullopt;
    for (PlayedKey &key : played.keys) {
        // With "GO!!" at 3000 ms, a key at 3450 becomes 450 and a count-down key at 2800 becomes
        // -200.
        key.atMs -= goAt;
        // Keys typed during the count-down are wrong keys of the first sentence.
        if (std::size_t(key.sentence) < played.sentences.size())
            ++played.sentences[std::size_t(key.sentence)].keys;
    }
    for (PlayedSentence &sentence : played.sentences) {
        sentence.shownAtMs -= goAt;
        sentence.doneAtMs -= goAt;
    }
    // The total is the last key's moment after "GO!!", or 0 when no key was typed.
    played.totalMs = played.keys.empty() ? 0 : played.keys.back().atMs;
    return played;
}

} // namespace CoreReplay
