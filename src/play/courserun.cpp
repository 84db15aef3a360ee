/*
 * Runs one course as a sequence of calls from the play screen. The constructor zeroes the course
 * counters in g, and start() moves from Waiting to CountDown. Two countDownTick() calls follow:
 * the first loads the questions, from bytes handed in or from the course's file, and the second
 * shows the first sentence and begins Playing. Each key() is judged by the matcher, counted,
 * logged and recorded. A key that completes the guide goes through advanceSentence(), which the
 * sentence check also calls. When the end marker comes up, finish() evaluates the course and
 * leaves the encoded key log in g. The recorder and key log are only fed while m_recording is on.
 */
#include "courserun.h"

#include "common/counters.h"
#include "integrity/crc32.h"
#include "questionfile.h"
#include "respelling.h"

#include <algorithm>
#include <limits>

CourseRun::CourseRun(Globals &g, GameFiles files, Clock clock, WallClock wallClock)
    : m_g(g)
    , m_files(std::move(files))
    , m_clock(std::move(clock))
    , m_wallClock(std::move(wallClock))
    , m_matcher(g.intAllType)
{
    // Every run starts its counters, clock, time check and key log from zero, whatever an earlier
    // course left in g.
    m_g.intAllType = 0;
    m_g.intDiffType = 0;
    m_g.lngTime = 0;
    m_g.intTimeChk = 0;
    m_g.keyLog.clear();
    m_g.keyLogFileCrc = 0;
    m_questions.intQuestion = 0;
}

void CourseRun::start()
{
    // A second click, or a click during play, is ignored.
    if (m_stage != Stage::Waiting)
        return;
    m_stage = Stage::CountDown;
    m_startedAt = m_clock();
    // The input-method switch is read at Start, so settings put into g before start() take effect.
    m_matcher.setImeSpellings(m_g.imeSpellings == 1);
    // The log is cleared even when not recording, so replayLog() is then empty.
    m_log.events.clear();
    if (!m_recording)
        return;
    m_recorder.start(m_g, QDateTime::currentDateTimeUtc(), m_clock());
    m_log.events.reserve(kReservedLogEvents);
    // The first event's delay is measured from Start.
    m_lastEventAt = m_startedAt;
}

void CourseRun::logEvent(ReplayLog::EventKind kind, qint64 atMs, char16_t code)
{
    if (!m_recording)
        return;
    // The clock is monotonic; a reading that went back all the same counts as no delay.
    const qint64 delay = std::clamp<qint64>(atMs - m_lastEventAt, 0, std::numeric_limits<quint32>::max());
    m_log.events.push_back({kind, code, quint32(delay)});
    // Taking the max keeps a reading that went back from inflating the next delay.
    m_lastEventAt = std::max(m_lastEventAt, atMs);
}

CourseRun::CountDownStep CourseRun::countDownTick()
{
    // m_intCountDown is 0 on the first tick, which loads the file, and 1 on the second, which
    // starts play.
    if (m_intCountDown == 0) {
        const LoadResult loaded =
            m_questionText ? loadQuestionText(m_questions, *m_questionText)
                           : FileLoad(m_questions, m_files.questionFile(m_g.strCourse, m_g.strFilePath));
        // Only a file without its end marker ends the program; any other load failure just leaves
        // the course.
        if (loaded.status == LoadResult::Status::NoEndMarker)
            return {CountDownStep::Kind::EndProgram, loaded.message};
        if (!loaded.ok())
            return {CountDownStep::Kind::LoadFailed, loaded.message};
        // The end marker is only noticed after a finished sentence, so a course that
        // starts with it would play the marker as a sentence.
        if (m_questions.strQuestion[0][0] == kEndMarker)
            return {CountDownStep::Kind::LoadFailed, kNoSentenceMessage};
        // The file is read again for its checksum; a built-in file was read once more
        // by its check before the course began, and this is not on the key path.
        if (m_recording) {
            const QString path = m_files.questionFile(m_g.strCourse, m_g.strFilePath);
            // The CRC text is read as hex; when FileCRC gives nothing, the empty string converts
            // to 0.
            m_fileCrc =
                (m_questionText ? CRCCalc(*m_questionText) : FileCRC(path).value_or(QString())).toUInt(nullptr, 16);
            m_recorder.setFileCrc(m_fileCrc);
        }
        m_stage = Stage::Ready;
        // The next tick takes the Go branch below.
        m_intCountDown = 1;
        return {CountDownStep::Kind::Ready, QString()};
    }

    m_matcher.clearTyped();
    m_questions.intQuestion = 0;
    // If the sentence does not load, it is left empty.
    m_sentence = DataLoad(m_questions, respellingFor(m_g), m_matcher).value_or(QString());
    m_goAt = m_clock();
    m_courseCharacters = 0;
    // Only the real sentences are summed, without the end marker, giving the denominator of
    // progressPerMille.
    for (int row = 0; row < sentenceCount(); ++row)
        m_courseCharacters += int(m_questions.strQuestion[row][1].size());
    m_sentenceShownAt = m_goAt;
    if (m_recording)
        m_recorder.sentenceShown(m_goAt);
    logEvent(ReplayLog::EventKind::Go, m_goAt);
    // Seeding the seconds at "GO!!" gives the first timeCheck() its reference.
    m_g.strTimeSec = m_wallClock().toString(QStringLiteral("ss"));
    m_stage = Stage::Playing;
    m_intCountDown = 0;
    return {CountDownStep::Kind::Go, QString()};
}

CourseRun::KeyStep CourseRun::key(qint16 intKeyAscii)
{
    KeyStep step{};
    // The clock is read once, so the log, the record and the recent speed share one moment.
    step.atMs = m_clock();
    // True in Waiting, CountDown and Ready.
    step.beforeGo = m_stage != Stage::Playing && m_stage != Stage::Finished;
    step.sentence = step.beforeGo ? qint16(-1) : m_questions.intQuestion;
    step.position = m_matcher.intPos();
    // The position is 1-based; past the guide's end, expected stays a null QChar.
    if (step.position >= 1 && step.position <= m_matcher.guide().size())
        step.expected = m_matcher.guide().at(step.position - 1);

    step.outcome = m_matcher.judgeKey(intKeyAscii);
    step.guideRewritten = step.outcome.rewritten;
    // A key counts as a false start only after the click, and never when it is Escape.
    if (step.beforeGo && m_stage != Stage::Waiting && step.outcome.verdict != RomajiMatcher::Verdict::Escape)
        m_falseStartAt = step.atMs;
    // The screen hands no key to the course before Start; Escape leaves the course.
    if (m_stage != Stage::Waiting && m_stage != Stage::Finished && step.outcome.verdict != RomajiMatcher::Verdict::Escape)
        logEvent(ReplayLog::EventKind::Key, step.atMs, char16_t(intKeyAscii));
    // recordKey returns early for Escape, after the finish, or when not recording.
    recordKey(step, intKeyAscii);
    // Every non-Escape key before the finish counts here, including count-down keys, which always
    // count as misses.
    if (step.outcome.verdict != RomajiMatcher::Verdict::Escape && m_stage != Stage::Finished) {
        if (step.outcome.verdict != RomajiMatcher::Verdict::Accepted)
            ++m_misses;
        if (!step.beforeGo) {
            m_recentKeys.push_back(step.atMs);
            // Example: keys at 0, 4000 and 10000; at 10000 the key at 0 is exactly 10000 ms old
            // and is dropped.
            while (step.atMs - m_recentKeys.front() >= kRecentSpeedMs)
                m_recentKeys.pop_front();
        }
    }
    // Only an accepted key can complete the guide.
    if (step.outcome.verdict != RomajiMatcher::Verdict::Accepted)
        return step;
    if (m_matcher.typed() == m_matcher.guide()) {
        // The guide is copied first, because advanceSentence() replaces it with the next
        // sentence's guide.
        const QString completed = m_matcher.guide();
        const int sentenceBefore = m_questions.intQuestion;
        step.courseFinished = advanceSentence(step.atMs);
        // The sentence index tells whether the guide really moved on; advanceSentence() declines
        // outside Playing.
        step.sentenceAdvanced = m_questions.intQuestion != sentenceBefore;
        if (step.sentenceAdvanced)
            step.completedGuide = completed;
    }
    return step;
}

void CourseRun::recordKey(const KeyStep &step, qint16 intKeyAscii)
{
    if (m_stage == Stage::Finished || !m_recording)
        return;
    History::KeyOutcome outcome = History::KeyOutcome::Miss;
    switch (step.outcome.verdict) {
    case RomajiMatcher::Verdict::Accepted:
        outcome = step.guideRewritten ? History::KeyOutcome::Alternative : History::KeyOutcome::Direct;
        break;
    case RomajiMatcher::Verdict::Refused:
        outcome = History::KeyOutcome::Refused;
        break;
    case RomajiMatcher::Verdict::Miss:
        outcome = History::KeyOutcome::Miss;
        break;
    case RomajiMatcher::Verdict::Escape:
        return;
    }
    // A count-down key is recorded with position 0 and no expected character, whatever the matcher
    // said.
    if (step.beforeGo)
        outcome = History::KeyOutcome::BeforeFirstSentence;
    m_recorder.key({step.sentence, step.beforeGo ? qint16(0) : step.position,
                    step.beforeGo ? QChar() : step.expected, QChar(char16_t(intKeyAscii)), outcome, step.atMs});
}

std::optional<History::RunRecord> CourseRun::takeRecord()
{
    // When Start was never clicked, or recording was off, the recorder never started and there is
    // nothing to give.
    if (!m_recorder.started())
        return std::nullopt;
    switch (m_stage) {
    case Stage::Finished:
        return m_recorder.take(m_g, true);
    case Stage::Playing:
        if (m_recorder.hasKeys()) {
            // lngTime is brought up to the moment the course is left, so the partial record
            // carries it.
            updateClock();
            return m_recorder.take(m_g, false, m_matcher.guide(), m_sentence);
        }
        break;
    case Stage::Waiting:
    case Stage::CountDown:
    case Stage::Ready:
        break;
    }
    // Left before a key was typed or before the first sentence came up: nothing of
    // the player's typing to remember.
    m_recorder.take(m_g, false);
    return std::nullopt;
}

void CourseRun::updateClock()
{
    if (m_stage != Stage::Playing && m_stage != Stage::Finished)
        return;
    // Example: "GO!!" at 5000 and a reading of 17345 gives 1234 hundredths; it is measured from
    // "GO!!" each time.
    const qint64 hundredths = (m_clock() - m_goAt) / kClockTickMs;
    // The value is capped so that it fits in qint32.
    m_g.lngTime = qint32(std::min<qint64>(hundredths, std::numeric_limits<qint32>::max()));
}

bool CourseRun::sentenceCheck()
{
    return advanceSentence(m_clock());
}

bool CourseRun::advanceSentence(qint64 nowMs)
{
    // The sentence check and a completing key may both arrive; whichever comes second finds
    // nothing to do.
    if (m_stage != Stage::Playing || m_matcher.typed() != m_matcher.guide())
        return false;

    const qsizetype typedLength = m_matcher.typed().size();
    // Example: a 12-character guide that took 15 counted keys adds 3 to intDiffType.
    if (typedLength != m_matcher.intTypeCount())
        addToCounter(m_g.intDiffType, m_matcher.intTypeCount() - int(typedLength));
    if (m_recording)
        m_recorder.sentenceEnded(m_matcher.guide(), m_sentence);
    m_doneCharacters += int(typedLength);
    ++m_questions.intQuestion;
    m_matcher.resetTypeCount();
    m_sentence = DataLoad(m_questions, respellingFor(m_g), m_matcher).value_or(QString());
    m_matcher.clearTyped();
    // nowMs is the completing key's moment, or the sentence check's.
    m_sentenceShownAt = nowMs;
    if (m_recording)
        m_recorder.sentenceShown(nowMs);
    // The end marker is logged as a shown sentence too, so a re-play sees the course end.
    logEvent(ReplayLog::EventKind::SentenceShown, nowMs);

    if (m_sentence == kEndMarker) {
        finish();
        return true;
    }
    return false;
}

void CourseRun::finish()
{
    // These freeze the elapsed time and the course speed that progress() reports after the finish.
    m_finishedAt = m_clock();
    m_keysAtFinish = m_g.intAllType;
    // The stage is still Playing here, so updateClock() runs and the evaluation reads the final
    // lngTime.
    updateClock();
    m_evaluation = evaluateCourse(m_g);
    m_g.strIniPath = m_files.settings();
    if (m_recording) {
        m_g.keyLog = ReplayLog::encode(m_log);
        m_g.keyLogFileCrc = m_fileCrc;
    }
    m_stage = Stage::Finished;
}

void CourseRun::timeCheck()
{
    const QString seconds = m_wallClock().toString(QStringLiteral("ss"));
    // Example: last seconds 10 and now 13 adds one; now 11 does not. From 59 to 01 the difference
    // is negative and is not counted.
    if (seconds.toInt() - m_g.strTimeSec.toInt() > 1)
        addToCounter(m_g.intTimeChk, 1);
    m_g.strTimeSec = seconds;
}

QString CourseRun::countDownSign(qint64 nowMs) const
{
    if (m_stage != Stage::CountDown && m_stage != Stage::Ready)
        return QString();
    static const QString kSteps[] = {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                     QStringLiteral("GO!!")};
    // Example: 1200 ms after the click gives step 2, "1"; anything past 1500 ms stays at "GO!!".
    const qint64 step = std::clamp<qint64>((nowMs - m_startedAt) / kCountDownSignStepMs, 0, 3);
    return kSteps[step];
}

bool CourseRun::falseStartShown(qint64 nowMs) const
{
    // The lower bound keeps a reading older than the key from showing the sign.
    return m_falseStartAt && nowMs >= *m_falseStartAt && nowMs - *m_falseStartAt < kFalseStartSignMs;
}

CourseRun::Progress CourseRun::progress(qint64 nowMs) const
{
    Progress p;
    p.misses = m_misses;
    // In Ready the count is shown before "GO!!".
    if (m_stage == Stage::Ready)
        p.sentences = sentenceCount();
    if (m_stage != Stage::Playing && m_stage != Stage::Finished)
        return p;
    const bool finished = m_stage == Stage::Finished;
    const qint64 end = finished ? m_finishedAt : nowMs;
    p.elapsedMs = std::max<qint64>(0, end - m_goAt);
    // Speeds over less than a second would jump wildly with the first keys.
    const auto perSecond = [](qint64 keys, qint64 overMs) {
        return double(keys) * 1000.0 / double(std::max<qint64>(overMs, 1000));
    };
    const auto recent = std::count_if(m_recentKeys.begin(), m_recentKeys.end(),
                                      [end](qint64 at) { return at <= end && end - at < kRecentSpeedMs; });
    // The window is the smaller of elapsed time and kRecentSpeedMs, floored at one second: 3 keys
    // 500 ms after "GO!!" give 3 per second.
    p.recentKeysPerSecond = perSecond(recent, std::min<qint64>(p.elapsedMs, kRecentSpeedMs));
    p.courseKeysPerSecond = perSecond(finished ? m_keysAtFinish : m_g.intAllType, p.elapsedMs);
    p.sentences = sentenceCount();
    // The number is 1-based and capped at the count, so the end marker's index never shows.
    p.sentence = finished ? p.sentences : std::min(m_questions.intQuestion + 1, p.sentences);
    const int done = finished ? m_courseCharacters : m_doneCharacters + int(m_matcher.typed().size());
    // Example: 150 of 300 romaji typed gives 500.
    p.progressPerMille =
        m_courseCharacters > 0 ? int(std::min<qint64>(1000, qint64(done) * 1000 / m_courseCharacters)) : 0;
    return p;
}

int CourseRun::sentenceCount() const
{
    const int count = m_questions.intQuestionCount;
    // The end marker row is not a sentence; an empty list gives 0.
    return count > 0 && m_questions.strQuestion[count - 1][0] == kEndMarker ? count - 1 : count;
}

QString CourseRun::title() const
{
    return QStringLiteral("Sorakey - %1/%2").arg(m_questions.intQuestion + 1).arg(sentenceCount());
}
