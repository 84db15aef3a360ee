#pragma once

#include "history/runrecord.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// Where an earlier run of the course was at each moment of its play: the opponent that
// the play screen races, mostly the player's own best.
//
// The run's keys are laid out once on a timeline of milliseconds since "GO!!": each
// key that the matcher took moves the run on in its sentence's guide, and the key that
// typed a guide to its end brings the next sentence up at once, as the course does. A
// moment is then found by a binary search, so asking once a frame costs next to nothing.
//
// A key's delay counts from the key before it, a sentence's first key from the
// sentence's appearance; the keys typed during the count-down are not on the timeline.
class Ghost
{
public:
    struct Position
    {
        int sentence = 0;    // 0-based; the sentence count once the run has finished
        int typed = 0;       // characters of that sentence's guide typed
        int guideLength = 0; // the length of that guide as the run typed it; 0 when finished
        bool finished = false;

        friend bool operator==(const Position &, const Position &) = default;
    };

    // The timeline of a completed run with at least one sentence; nothing for a run
    // left with Escape or one without sentences.
    static std::optional<Ghost> fromRun(const History::RunRecord &run);

    // Who ran a run of the ranking server.
    struct Opponent
    {
        QString name;
        QString course;
    };
    // The timeline of a ranking entry's run as the server's GET /api/v2/replay?id=N gives
    // it: {"name", "course", "totalMs", "sentences": [...], "keys": [[ms since "GO!!",
    // 0-based sentence, characters of its guide typed after the key], ...]}. Nothing when
    // the answer is not such a run. opponent, when given, takes the name and course.
    static std::optional<Ghost> fromReplay(const QByteArray &json, Opponent *opponent = nullptr);

    // Where the run was msSinceGo after "GO!!" (before it: at the start of the first
    // sentence).
    Position at(qint64 msSinceGo) const;

    int sentenceCount() const { return int(m_guideLengths.size()); }
    // When the run reached its end marker, by the play clock of its result.
    qint64 finishMs() const { return m_finishMs; }
    // The play clock of its result, in hundredths of a second.
    qint32 time() const { return m_time; }

private:
    // A key on the timeline: typed is the characters of its sentence's guide typed after
    // it, or -1 for a key that did not move the run on.
    struct KeyAt
    {
        qint64 atMs;
        qint16 sentence;
        qint16 typed;
    };
    static std::optional<Ghost> build(const std::vector<KeyAt> &keys, std::vector<int> guideLengths,
                                      qint64 finishMs, qint32 time);

    struct Step
    {
        qint64 atMs;
        qint16 sentence;
        qint16 typed;
    };

    std::vector<Step> m_steps; // in order of time; of steps at one moment, the last holds
    std::vector<int> m_guideLengths;
    qint64 m_finishMs = 0;
    qint32 m_time = 0;
};
