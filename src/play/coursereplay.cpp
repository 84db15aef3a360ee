/*
 * Re-plays a recorded log of a course against a fresh CourseRun to check it, and copies settings
 * between Settings and Globals. replay applies the settings, loads the question text and runs the
 * countdown to Ready. It then feeds each event with a clock advanced by the event's delay. Any
 * event that the run would not have produced stops it with Status::Inconsistent and a message
 * naming the event. Only a log that reaches the finished stage yields counters, figures, rank and
 * check code, which resultFields turns into ranking fields.
 */
#include "coursereplay.h"

#include "courserun.h"

#include <QTime>

namespace CourseReplay {

namespace {

// Only status and problem are set; every other field keeps its default.
Outcome stopped(Status status, const QString &problem)
{
    Outcome outcome;
    outcome.status = status;
    outcome.problem = problem;
    return outcome;
}

QString atEvent(std::size_t index, const char *what)
{
    // Events are numbered from 1 in messages: index 0 gives "event 1: …".
    return QStringLiteral("event %1: %2").arg(index + 1).arg(QLatin1String(what));
}

} // namespace

// of and applyTo copy the same fields, so applyTo(of(g)) restores them in another Globals.
Settings Settings::of(const Globals &g)
{
    Settings s;
    s.course = g.strCourse;
    s.zi = g.intZi;
    s.ti = g.intTi;
    s.tu = g.intTu;
    s.si = g.intSi;
    s.fu = g.intFu;
    s.sya = g.intSya;
    s.zya = g.intZya;
    s.tya = g.intTya;
    s.la = g.intLa;
    s.inputView = g.intInputView;
    s.imeSpellings = g.imeSpellings;
    return s;
}

void Settings::applyTo(Globals &g) const
{
    g.strCourse = course;
    g.intZi = zi;
    g.intTi = ti;
    g.intTu = tu;
    g.intSi = si;
    g.intFu = fu;
    g.intSya = sya;
    g.intZya = zya;
    g.intTya = tya;
    g.intLa = la;
    g.intInputView = inputView;
    g.imeSpellings = imeSpellings;
}

QList<std::pair<QString, qint16>> Settings::named() const
{
    return {
        {QStringLiteral("zi"), zi},   {QStringLiteral("ti"), ti},   {QStringLiteral("tu"), tu},
        {QStringLiteral("si"), si},   {QStringLiteral("fu"), fu},   {QStringLiteral("sya"), sya},
        {QStringLiteral("zya"), zya}, {QStringLiteral("tya"), tya}, {QStringLiteral("la"), la},
        {QStringLiteral("InputView"), inputView}, {QStringLiteral("ImeSpellings"), imeSpellings},
    };
}

Outcome replay(QByteArrayView questionFile, const Settings &settings, const ReplayLog::Log &log)
{
    Globals g;
    settings.applyTo(g);

    // Start is at 0; every event moves the clock to its own moment. The time check
    // reads the wall clock, which a log does not hold: it is not re-played.
    qint64 now = 0;
    // The clock reads now by reference, so the run sees each advance; the time of day is always
    // midnight.
    CourseRun run(g, GameFiles(QString()), [&now] { return now; }, [] { return QTime(0, 0); });
    run.useQuestionText(questionFile.toByteArray());
    run.setRecording(false);
    run.start();
    // The first countdown tick must report Ready with the file loaded; otherwise its message is
    // passed on as FileRefused.
    const CourseRun::CountDownStep loaded = run.countDownTick();
    if (loaded.kind != CourseRun::CountDownStep::Kind::Ready)
        return stopped(Status::FileRefused, loaded.message);

    Outcome outcome;
    outcome.keyIntervalsMs.reserve(log.events.size());
    // Each interval runs from the previous key; the first runs from the start at 0.
    qint64 lastKeyAt = 0;
    // A key that completed its sentence brought the next one up at once; the log marks
    // that moment next.
    bool sentenceDue = false;
    for (std::size_t i = 0; i < log.events.size(); ++i) {
        const ReplayLog::Event &e = log.events[i];
        now += e.delayMs;
        // Example: a key completes a sentence and sets sentenceDue, so the very next event must be
        // SentenceShown with a delay of 0.
        if (sentenceDue && e.kind != ReplayLog::EventKind::SentenceShown)
            return stopped(Status::Inconsistent, atEvent(i, "a completed sentence without its mark"));
        // After the course finishes, only a pending sentence mark is accepted.
        if (run.stage() == CourseRun::Stage::Finished && !sentenceDue)
            return stopped(Status::Inconsistent, atEvent(i, "an event after the end"));
        switch (e.kind) {
        case ReplayLog::EventKind::Key: {
            const CourseRun::KeyStep step = run.key(qint16(e.code));
            if (step.outcome.verdict == RomajiMatcher::Verdict::Escape)
                return stopped(Status::Inconsistent, atEvent(i, "Escape, which leaves the course"));
            outcome.keyIntervalsMs.push_back(now - lastKeyAt);
            lastKeyAt = now;
            sentenceDue = step.sentenceAdvanced;
            break;
        }
        case ReplayLog::EventKind::Go:
            // The Go event drives the countdown tick that starts the course; its moment is also
            // when the first sentence is shown.
            if (run.countDownTick().kind != CourseRun::CountDownStep::Kind::Go)
                return stopped(Status::Inconsistent, atEvent(i, "GO!! that did not start the course"));
            outcome.goAtMs = now;
            outcome.sentenceShownAtMs.push_back(now);
            break;
        case ReplayLog::EventKind::SentenceShown:
            if (sentenceDue) {
                if (e.delayMs != 0)
                    return stopped(Status::Inconsistent, atEvent(i, "a sentence mark later than its key"));
                sentenceDue = false;
            } else {
                // A mark that no key made due must come from sentenceCheck advancing the question
                // number.
                const int before = run.questions().intQuestion;
                run.sentenceCheck();
                if (run.questions().intQuestion == before)
                    return stopped(Status::Inconsistent, atEvent(i, "a sentence mark where none came up"));
            }
            outcome.sentenceShownAtMs.push_back(now);
            break;
        }
    }
    // A log ending right after a completing key lacks the mark of the sentence that key brought
    // up.
    if (sentenceDue)
        return stopped(Status::Inconsistent, QStringLiteral("the last sentence without its mark"));
    if (run.stage() != CourseRun::Stage::Finished)
        return stopped(Status::NotFinished, QStringLiteral("the log ends before the course"));

    outcome.status = Status::Finished;
    outcome.counters = evaluatedCountersOf(g);
    outcome.figures = figuresOf(g);
    outcome.rank = g.strRank;
    outcome.checkCode = run.evaluation().checkCode;
    return outcome;
}

std::optional<QList<RankingRequest::Field>> resultFields(const Outcome &outcome)
{
    // Only a finished outcome gives fields; every other status gives std::nullopt.
    if (!outcome.finished())
        return std::nullopt;
    return RankingRequest::resultFields(outcome.counters, outcome.figures);
}

} // namespace CourseReplay
