#pragma once

#include "common/gamefiles.h"
#include "common/globals.h"
#include "history/runrecorder.h"
#include "input/romajimatcher.h"
#include "integrity/replaylog.h"
#include "questionlist.h"
#include "results/evaluation.h"

#include <QByteArray>
#include <QString>
#include <QTime>

#include <deque>
#include <functional>
#include <optional>

// One course from the start button to the end marker, without the window: the
// count-down that loads the question file, the sentences one after another with their
// wrong-key count, the play clock and the time check. The play screen turns its
// button, keys and timers into calls on this and shows its state.
class CourseRun
{
public:
    // Monotonic milliseconds, for the play clock; tests hand in their own.
    using Clock = std::function<qint64()>;
    // The time of day, whose seconds the time check compares; tests hand in their own.
    using WallClock = std::function<QTime()>;

    enum class Stage {
        Waiting,   // the start button is shown
        CountDown, // clicked: the question file loads in a second
        Ready,     // "Ready!?": play starts in a second
        Playing,   // "GO!!": sentences, clock and checks running
        Finished,  // the end marker came up and the course was evaluated
    };

    struct CountDownStep
    {
        enum class Kind {
            Ready,      // the question file is loaded: show "Ready!?"
            Go,         // the first sentence is up: start the music and the timers
            LoadFailed, // show message and leave the course
            EndProgram, // show message and end the program: the file lacks its end marker
        };
        Kind kind;
        QString message;
    };

    static constexpr int kCountDownMs = 1000;
    static constexpr int kSentenceCheckMs = 100;
    static constexpr int kClockTickMs = 10;
    static constexpr int kMusicCheckMs = 1000;
    // The count-down sign counts 3, 2, 1 and calls "GO!!" in the two seconds from the
    // click to the first sentence, one step every half second, so that "GO!!" is up
    // for half a second before the sentence takes its place.
    static constexpr int kCountDownSignStepMs = 500;
    // How long "フライング" shows after a key typed before the first sentence.
    static constexpr int kFalseStartSignMs = 1000;

    // What a typed key did: the matcher's outcome and, when the key completed the last
    // sentence, that the course has finished; with what a record of the key needs.
    struct KeyStep
    {
        RomajiMatcher::Outcome outcome;
        bool courseFinished = false;
        qint64 atMs = 0;         // when the key was judged, on the run's monotonic clock
        QChar expected;          // the guide's character at the position; null when none
        qint16 position = 0;     // the matcher's 1-based guide position before the key
        qint16 sentence = -1;    // 0-based sentence the key was judged in; -1 before the first
        bool beforeGo = false;   // judged before "GO!!": a counted miss of the count-down
        bool guideRewritten = false;   // accepted by another spelling: the guide was rewritten
        bool sentenceAdvanced = false; // the key completed its sentence: the next one is up,
                                       // or the course has finished
        QString completedGuide;  // when the sentence advanced: its guide as typed
    };

    // Sets the course counters of g to 0, as the play screen does when it loads.
    CourseRun(Globals &g, GameFiles files, Clock clock, WallClock wallClock = &QTime::currentTime);

    // Plays the course from these bytes of a question file instead of the course's file
    // (the re-play of a course from its key log). Call before start().
    void useQuestionText(QByteArray bytes) { m_questionText = std::move(bytes); }

    // Whether the run keeps what the game keeps of a course: its record for the history
    // and its key log, encoded when it ends. A re-play of a log needs neither. On by
    // default; call before start().
    void setRecording(bool on) { m_recording = on; }

    Stage stage() const { return m_stage; }

    // The start button was clicked.
    void start();

    // One tick of the count-down: loads the file and then starts play, taking the
    // seconds of the wall clock for the time check.
    CountDownStep countDownTick();

    // Judges a typed key; before "GO!!" it is a counted miss. A key that completes the
    // sentence moves on to the next one at once, so that the keys that follow are
    // judged against it and not against the finished sentence.
    KeyStep key(qint16 intKeyAscii);

    // Sets lngTime from the clock: hundredths of a second since "GO!!". A late tick
    // catches up instead of losing the time it missed.
    void updateClock();

    // The sentence check: when the typed text equals the guide, counts the sentence's
    // wrong keys and shows the next sentence; at the end marker the course is
    // evaluated and true is returned. Does nothing once the course is finished.
    bool sentenceCheck();

    // The time check of the once-a-second tick: counts a tick that came two or more
    // seconds after the last one (by the seconds of the wall clock).
    void timeCheck();

    // The count-down sign at nowMs: "3", "2", "1" and "GO!!" from the click on; empty
    // before the click and once the first sentence is up.
    QString countDownSign(qint64 nowMs) const;
    // Whether "フライング" shows at nowMs: a key was typed before the first sentence,
    // less than kFalseStartSignMs ago. Such a key counts as a wrong key of the first
    // sentence, and the sign tells the player why.
    bool falseStartShown(qint64 nowMs) const;
    qint64 now() const { return m_clock(); }
    // When "GO!!" came, on the run's monotonic clock; 0 before it.
    qint64 goAt() const { return m_goAt; }

    // What the status strip shows: the figures of the course so far.
    struct Progress
    {
        qint64 elapsedMs = 0;             // since "GO!!"; stands still once the course is over
        double recentKeysPerSecond = 0;   // keys of the last kRecentSpeedMs (or since "GO!!")
        double courseKeysPerSecond = 0;   // every key of the course, as the result counts them
        int misses = 0;                   // wrong keys so far, those before "GO!!" included
        int sentence = 0;                 // 1-based; 0 before "GO!!"
        int sentences = 0;
        int progressPerMille = 0;         // typed characters of the course's romaji
    };
    static constexpr int kRecentSpeedMs = 10000;

    Progress progress(qint64 nowMs) const;

    // "Sorakey - 3/20": the current sentence and the course's sentence count.
    QString title() const;

    QString sentence() const { return m_sentence; }
    // When the current sentence appeared, on the run's monotonic clock: "GO!!" for the
    // first, the completing key (or sentence check) for the others; 0 before "GO!!".
    qint64 sentenceShownAt() const { return m_sentenceShownAt; }
    const QString &guide() const { return m_matcher.guide(); }
    const QString &typed() const { return m_matcher.typed(); }
    const RomajiMatcher &matcher() const { return m_matcher; }
    const QuestionList &questions() const { return m_questions; }
    const CourseResult &evaluation() const { return m_evaluation; }

    // The sentences of the course: the records read, without the end marker.
    int sentenceCount() const;

    // The key log of the course so far: every key that reached the matcher from Start
    // on and the moments the sentences came up. When the course finishes it is also
    // left, encoded, in g.keyLog, with the question file's CRC-32 in g.keyLogFileCrc.
    const ReplayLog::Log &replayLog() const { return m_log; }
    // The events a course is expected to need; more make the log grow as a vector does.
    static constexpr std::size_t kReservedLogEvents = 4096;
    quint32 fileCrc() const { return m_fileCrc; }

    // The record of the course, every key since Start included: completed once the
    // course has finished, else left at this moment. Taken once: nothing before Start,
    // after it was taken, or for a course left before "GO!!" or without a key.
    std::optional<History::RunRecord> takeRecord();

private:
    bool advanceSentence(qint64 nowMs);
    void recordKey(const KeyStep &step, qint16 intKeyAscii);
    void finish();
    void logEvent(ReplayLog::EventKind kind, qint64 atMs, char16_t code = 0);

    Globals &m_g;
    GameFiles m_files;
    Clock m_clock;
    WallClock m_wallClock;
    Stage m_stage = Stage::Waiting;
    qint16 m_intCountDown = 0;
    qint64 m_goAt = 0;
    qint64 m_startedAt = 0;
    std::optional<qint64> m_falseStartAt;
    qint64 m_finishedAt = 0;
    int m_keysAtFinish = 0;
    std::deque<qint64> m_recentKeys; // when the keys of the last kRecentSpeedMs came
    int m_misses = 0;
    int m_courseCharacters = 0;      // the romaji of all sentences, counted at "GO!!"
    int m_doneCharacters = 0;        // the romaji of the completed sentences
    qint64 m_sentenceShownAt = 0;
    QuestionList m_questions;
    RomajiMatcher m_matcher;
    QString m_sentence;
    CourseResult m_evaluation;
    History::RunRecorder m_recorder;
    bool m_recording = true;
    std::optional<QByteArray> m_questionText;
    quint32 m_fileCrc = 0;
    ReplayLog::Log m_log;
    qint64 m_lastEventAt = 0;
};
