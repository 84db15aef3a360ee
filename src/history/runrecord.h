#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <vector>

// What the game remembers of one course played: the run's settings and figures, and
// every key that reached the matcher. The recorder fills it in memory while the course
// runs; the history store writes it in one transaction when the course ends and reads
// it back for the analysis.
namespace History {

// What one key did.
enum class KeyOutcome : quint8 {
    Direct = 0,              // the guide's next character as shown
    Alternative = 1,         // accepted as another spelling of the kana: the guide was rewritten
    Refused = 2,             // another spelling was possible here, but not with this key
    Miss = 3,                // nothing in the guide matches the key
    BeforeFirstSentence = 4, // typed during the count-down: counted as a miss by the course
};

struct KeyRecord
{
    qint16 sentence = -1; // 0-based sentence of the course; -1 before the first sentence
    qint16 position = 0;  // 1-based position in the guide of the expected character
    QChar expected;       // the guide's character at that position; null when none
    QString unit;         // the kana unit the expected character belongs to ("し", "きゃ", "っ", or the character itself)
    QString spelling;     // the spelling of that unit in the guide as typed ("shi", "si", "k" for っ)
    QChar typed;          // the character typed
    KeyOutcome outcome = KeyOutcome::Direct;
    qint32 delayMs = 0;   // since the previous key; a sentence's first key counts from the sentence's appearance

    bool isMiss() const { return outcome == KeyOutcome::Refused || outcome == KeyOutcome::Miss; }
    friend bool operator==(const KeyRecord &, const KeyRecord &) = default;
};

// The spelling choices that shaped the guides of a run.
struct SpellingChoices
{
    qint16 zi = 0, ti = 0, tu = 0, si = 0, fu = 0, sya = 0, zya = 0, tya = 0, la = 0;
    qint16 inputView = 0;

    friend bool operator==(const SpellingChoices &, const SpellingChoices &) = default;
};

struct RunRecord
{
    qint64 id = 0;       // the store's id; 0 before the run is stored
    QString course;      // "normal", "special", "apply", "mania" or "file"
    QString filePath;    // the player's question file (course "file"), else empty
    quint32 fileCrc = 0; // CRC-32 of the question file played
    QDateTime startedAt; // when Start was pressed, in UTC
    SpellingChoices spelling;
    bool completed = false; // false: left with Escape

    // The course's figures when it ended (for a run left with Escape, the counters at
    // that moment and no evaluation).
    qint16 allType = 0;
    qint16 diffType = 0;
    qint32 time = 0; // play clock in hundredths of a second
    float speed = 0; // keys per second
    float point = 0;
    float parcent = 0; // accuracy in percent
    QString rank;

    // The guide of each sentence reached, as the player typed it (after the rewrites).
    std::vector<QString> guides;
    std::vector<KeyRecord> keys;

    friend bool operator==(const RunRecord &, const RunRecord &) = default;
};

} // namespace History
