#pragma once

#include "runrecord.h"

#include <QDateTime>
#include <QString>

#include <vector>

struct Globals;

namespace History {

// Builds the record of one course in memory while it runs. The course run tells it
// when Start was pressed, when each sentence appeared and ended, and what every key
// did; nothing here touches a file, and a key costs one append to a reserved vector.
//
// The kana units of the keys are found once, when the record is taken: each
// sentence's guide as the player typed it is split into units, and each key gets the
// unit that holds its position, so that a key of "shi" typed for a guide that showed
// "si" belongs to し spelt "shi".
class RunRecorder
{
public:
    // A key as the course saw it. position is 1-based in the sentence's guide;
    // expected is the guide's character there before the key (null when the guide
    // had none). atMs is the key's time on the monotonic clock.
    struct Key
    {
        qint16 sentence = -1;
        qint16 position = 0;
        QChar expected;
        QChar typed;
        KeyOutcome outcome = KeyOutcome::Direct;
        qint64 atMs = 0;
    };

    static constexpr std::size_t kReservedKeys = 4096;

    // Start was pressed at atMs (monotonic) and startedAt (UTC): takes the course, the
    // player's file and the spelling choices from g and forgets any earlier run.
    void start(const Globals &g, const QDateTime &startedAt, qint64 atMs);
    void setFileCrc(quint32 crc) { m_record.fileCrc = crc; }

    // A sentence came up on the screen at atMs: its first key counts from here.
    void sentenceShown(qint64 atMs) { m_lastMarkMs = atMs; }
    // The sentence was typed to its end: guide is the guide as typed, after the
    // rewrites, and text the Japanese sentence.
    void sentenceEnded(const QString &guide, const QString &text);

    void key(const Key &key);

    bool started() const { return m_started; }
    bool hasKeys() const { return !m_record.keys.empty(); }

    // The finished record. completed: the course reached its end marker and g holds
    // its evaluation; otherwise it was left, g holds the counters of that moment, and
    // the sentence on the screen (its guide so far and its text) is the last one.
    // Takes the record once: afterwards started() is false.
    RunRecord take(const Globals &g, bool completed, const QString &openGuide = {},
                   const QString &openText = {});

private:
    RunRecord m_record;
    std::vector<QString> m_texts; // the Japanese sentence of each guide
    qint64 m_lastMarkMs = 0;
    bool m_started = false;
};

} // namespace History
