#include "courserun.h"

#include "common/counters.h"
#include "questionfile.h"
#include "respelling.h"

#include <limits>

CourseRun::CourseRun(Globals &g, GameFiles files, Clock clock, WallClock wallClock)
    : m_g(g)
    , m_files(std::move(files))
    , m_clock(std::move(clock))
    , m_wallClock(std::move(wallClock))
    , m_matcher(g.intAllType)
{
    m_g.intAllType = 0;
    m_g.intDiffType = 0;
    m_g.lngTime = 0;
    m_g.intTimeChk = 0;
    m_questions.intQuestion = 0;
}

void CourseRun::start()
{
    if (m_stage == Stage::Waiting)
        m_stage = Stage::CountDown;
}

CourseRun::CountDownStep CourseRun::countDownTick()
{
    if (m_intCountDown == 0) {
        const LoadResult loaded =
            FileLoad(m_questions, m_files.questionFile(m_g.strCourse, m_g.strFilePath));
        if (loaded.status == LoadResult::Status::NoEndMarker)
            return {CountDownStep::Kind::EndProgram, loaded.message};
        if (!loaded.ok())
            return {CountDownStep::Kind::LoadFailed, loaded.message};
        // The end marker is only noticed after a finished sentence, so a course that
        // starts with it would play the marker as a sentence.
        if (m_questions.strQuestion[0][0] == kEndMarker)
            return {CountDownStep::Kind::LoadFailed, kNoSentenceMessage};
        m_stage = Stage::Ready;
        m_intCountDown = 1;
        return {CountDownStep::Kind::Ready, QString()};
    }

    m_matcher.clearTyped();
    m_questions.intQuestion = 0;
    m_sentence = DataLoad(m_questions, respellingFor(m_g), m_matcher).value_or(QString());
    m_goAt = m_clock();
    m_sentenceShownAt = m_goAt;
    m_g.strTimeSec = m_wallClock().toString(QStringLiteral("ss"));
    m_stage = Stage::Playing;
    m_intCountDown = 0;
    return {CountDownStep::Kind::Go, QString()};
}

CourseRun::KeyStep CourseRun::key(qint16 intKeyAscii)
{
    KeyStep step{};
    step.atMs = m_clock();
    step.beforeGo = m_stage != Stage::Playing && m_stage != Stage::Finished;
    step.sentence = step.beforeGo ? qint16(-1) : m_questions.intQuestion;
    step.position = m_matcher.intPos();
    const QString guideBefore = m_matcher.guide();
    if (step.position >= 1 && step.position <= guideBefore.size())
        step.expected = guideBefore.at(step.position - 1);

    step.outcome = m_matcher.judgeKey(intKeyAscii);
    if (step.outcome.verdict != RomajiMatcher::Verdict::Accepted)
        return step;
    step.guideRewritten = m_matcher.guide() != guideBefore;
    if (m_matcher.typed() == m_matcher.guide()) {
        const QString completed = m_matcher.guide();
        const int sentenceBefore = m_questions.intQuestion;
        step.courseFinished = advanceSentence(step.atMs);
        step.sentenceAdvanced = m_questions.intQuestion != sentenceBefore;
        if (step.sentenceAdvanced)
            step.completedGuide = completed;
    }
    return step;
}

void CourseRun::updateClock()
{
    if (m_stage != Stage::Playing && m_stage != Stage::Finished)
        return;
    const qint64 hundredths = (m_clock() - m_goAt) / kClockTickMs;
    m_g.lngTime = qint32(std::min<qint64>(hundredths, std::numeric_limits<qint32>::max()));
}

bool CourseRun::sentenceCheck()
{
    return advanceSentence(m_clock());
}

bool CourseRun::advanceSentence(qint64 nowMs)
{
    if (m_stage != Stage::Playing || m_matcher.typed() != m_matcher.guide())
        return false;

    const qsizetype typedLength = m_matcher.typed().size();
    if (typedLength != m_matcher.intTypeCount())
        addToCounter(m_g.intDiffType, m_matcher.intTypeCount() - int(typedLength));
    ++m_questions.intQuestion;
    m_matcher.resetTypeCount();
    m_sentence = DataLoad(m_questions, respellingFor(m_g), m_matcher).value_or(QString());
    m_matcher.clearTyped();
    m_sentenceShownAt = nowMs;

    if (m_sentence == kEndMarker) {
        finish();
        return true;
    }
    return false;
}

void CourseRun::finish()
{
    updateClock();
    m_evaluation = evaluateCourse(m_g);
    m_g.strIniPath = m_files.settings();
    m_stage = Stage::Finished;
}

void CourseRun::timeCheck()
{
    const QString seconds = m_wallClock().toString(QStringLiteral("ss"));
    if (seconds.toInt() - m_g.strTimeSec.toInt() > 1)
        addToCounter(m_g.intTimeChk, 1);
    m_g.strTimeSec = seconds;
}

int CourseRun::sentenceCount() const
{
    const int count = m_questions.intQuestionCount;
    return count > 0 && m_questions.strQuestion[count - 1][0] == kEndMarker ? count - 1 : count;
}

QString CourseRun::title() const
{
    return QStringLiteral("Sorakey - %1/%2").arg(m_questions.intQuestion + 1).arg(sentenceCount());
}
