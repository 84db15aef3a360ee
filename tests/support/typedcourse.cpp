/*
 * Plays a whole course through CourseRun on a simulated millisecond clock, so a given seed always
 * gives the same key timings. Player owns the run and supplies m_now as its clock and a fixed
 * 12:00 as the time of day, then moves that clock itself. startWith runs the count-down, key
 * spaces out the keystrokes, and advance fires every sentence check and clock update that falls
 * due on the way. typeCourse types the given text, typeCourseAsTypist types the guide's next
 * characters, and both finish by running the timers out.
 */
#include "typedcourse.h"

#include "common/gamefiles.h"
#include "play/courserun.h"

#include <QRandomGenerator>
#include <QTime>

#include <functional>

namespace {

class Player
{
public:
    Player(TypedCourse &course, const CourseReplay::Settings &settings, quint32 seed)
        : m_random(seed)
    {
        Globals &g = course.g;
        settings.applyTo(g);
        // The clock lambda captures this, so the run reads m_now as it stands at each call.
        m_run = std::make_unique<CourseRun>(g, GameFiles(QString()), [this] { return m_now; },
                                            [] { return QTime(12, 0, 0); });
        m_run->useQuestionText(course.questionFile);
    }

    // Start, keys during the count-down, "Ready!?" after a second and "GO!!" after two.
    bool startWith(const QString &keysBeforeGo)
    {
        m_run->start();
        const qint64 start = m_now;
        for (const QChar c : keysBeforeGo) {
            // Each count-down key comes 100 to 399 ms after the one before it.
            m_now += 100 + m_random.bounded(300);
            m_run->key(qint16(c.unicode()));
        }
        // When the keys took longer than a count-down step, the clock is never moved back.
        m_now = std::max(m_now, start + CourseRun::kCountDownMs);
        // Only a Ready on the first tick lets play go on; otherwise no key is typed and the course
        // stays unfinished.
        if (m_run->countDownTick().kind != CourseRun::CountDownStep::Kind::Ready)
            return false;
        m_now = std::max(m_now, start + 2 * CourseRun::kCountDownMs);
        m_run->countDownTick();
        // Sentence checks are scheduled from GO onward.
        m_nextCheck = m_now + CourseRun::kSentenceCheckMs;
        m_shown = m_run->sentenceShownAt();
        return true;
    }

    void key(QChar c)
    {
        // A reader's pause for a new sentence, then the typist's pace.
        const bool newSentence = m_run->sentenceShownAt() != m_shown;
        m_shown = m_run->sentenceShownAt();
        // The gap is 300–799 ms for a new sentence and 40–399 ms otherwise; any checks due before
        // the key fire first.
        advance(m_now + (newSentence ? 300 + m_random.bounded(500) : 40 + m_random.bounded(360)));
        // Keys left over after the course ends are dropped.
        if (m_run->stage() != CourseRun::Stage::Finished)
            m_run->key(qint16(c.unicode()));
    }

    // Lets the timers run until the course has ended, or for at most ten seconds.
    bool finish()
    {
        for (int i = 0; i < 100 && m_run->stage() != CourseRun::Stage::Finished; ++i)
            advance(m_nextCheck);
        return m_run->stage() == CourseRun::Stage::Finished;
    }

    // Lets the next sentence check run.
    void waitForCheck() { advance(m_nextCheck); }

    const CourseRun &run() const { return *m_run; }

private:
    // The clock moves to at, with the sentence checks and clock ticks on the way.
    void advance(qint64 at)
    {
        // Checks stop once the run finishes, so none fire after the end.
        while (m_nextCheck <= at && m_run->stage() != CourseRun::Stage::Finished) {
            m_now = m_nextCheck;
            m_run->updateClock();
            m_run->sentenceCheck();
            m_nextCheck += CourseRun::kSentenceCheckMs;
        }
        // When at lies before a check time that has already passed, the clock stays where it is.
        m_now = std::max(m_now, at);
    }

    QRandomGenerator m_random;
    std::unique_ptr<CourseRun> m_run;
    qint64 m_now = 5000;
    qint64 m_nextCheck = 0;
    qint64 m_shown = 0;
};

} // namespace

TypedCourse typeCourse(const QByteArray &questionFile, const CourseReplay::Settings &settings,
                       const QString &keysBeforeGo, const QString &keys, quint32 seed)
{
    TypedCourse course;
    course.questionFile = questionFile;
    Player player(course, settings, seed);
    if (!player.startWith(keysBeforeGo))
        return course;
    for (const QChar c : keys)
        player.key(c);
    course.finished = player.finish();
    return course;
}

TypedCourse typeCourseAsTypist(const QByteArray &questionFile, const CourseReplay::Settings &settings,
                               int missEvery, quint32 seed)
{
    TypedCourse course;
    course.questionFile = questionFile;
    Player player(course, settings, seed);
    if (!player.startWith(QString()))
        return course;
    int keys = 0;
    // The 40000 cap ends the loop if the run never leaves Playing.
    while (player.run().stage() == CourseRun::Stage::Playing && keys < 40000) {
        const QString &guide = player.run().guide();
        // The length typed so far is the index of the next guide character.
        const qsizetype at = player.run().typed().size();
        if (at >= guide.size()) {
            // A sentence with nothing to type: the sentence check moves on.
            player.waitForCheck();
            continue;
        }
        // With missEvery set, keys grows by two for each guide character, so with missEvery 3 the
        // check sees 1, 3, 5, 7, 9 and a '#' goes before the 2nd, 5th and 8th characters.
        if (missEvery > 0 && ++keys % missEvery == 0)
            player.key(QLatin1Char('#'));
        player.key(guide.at(at));
        ++keys;
    }
    course.finished = player.finish();
    return course;
}
