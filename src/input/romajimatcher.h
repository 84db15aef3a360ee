#pragma once

#include "imespellings.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Judges the keys the player types against the romaji guide of one sentence.
//
// A key is accepted when it is the guide's next character, or when it begins another
// accepted spelling of the kana at hand (ti/chi, tu/tsu, sya/sha, ja/zya/jya ...): the
// guide is then rewritten to that spelling, so that it always shows, in the player's
// own spelling, what is left to type. The typed text is always a prefix of the guide.
//
// The matcher plays nothing and shows nothing: it tells its caller what happened and
// which effect belongs to it.
class RomajiMatcher
{
public:
    static constexpr qint16 kEscape = 27;

    enum class Verdict {
        Accepted, // the next character, directly or by an alternative spelling
        Refused,  // an alternative spelling was possible here, but not with this key
        Miss,     // nothing in the guide matches the key
        Escape,   // Escape: the play screen closes; not judged, not counted
    };

    enum class Sound { None, Accept, Miss };

    struct Outcome
    {
        Verdict verdict;
        Sound sound;
        bool rewritten = false; // accepted by another spelling: the guide was rewritten
    };

    // The longest guide that can be typed to its end: the position stops at 32767, the
    // position after the guide's last character.
    static constexpr qsizetype kMaxGuideLength = 32766;

    // allTypeCounter is the course-wide key count, which every judged key raises.
    explicit RomajiMatcher(qint16 &allTypeCounter);

    // Judges one key, given as the character code the keyboard produced.
    Outcome judgeKey(qint16 intKeyAscii);

    // With on, every spelling that a Japanese input method accepts for the kana at hand
    // is accepted too (nn/xn for ん, xtu for っ, thi, che ...), in place of the game's
    // own table of alternatives; the guide is read as kana units to that end. Takes
    // effect with the next sentence loaded.
    void setImeSpellings(bool on) { m_imeOn = on; }
    bool imeSpellings() const { return m_imeOn; }

    // Makes romaji the guide of a new sentence and expects its first character.
    // sentence, the Japanese text that romaji spells, tells which ASCII words of the
    // guide are no kana. The typed text is left alone; clearTyped() empties it.
    void loadSentence(const QString &romaji, QStringView sentence = {});
    void clearTyped() { m_typed.truncate(0); }
    void resetTypeCount() { m_typeCount = 0; }

    const QString &guide() const { return m_guide; }
    const QString &typed() const { return m_typed; }
    // 1-based position in the guide of the next expected character; 0 before the
    // first sentence is loaded.
    qint16 intPos() const { return m_pos; }
    // Keys judged since the last resetTypeCount(), accepted or not.
    qint16 intTypeCount() const { return m_typeCount; }

private:
    // Tries a row whose window starts at the next expected character: if the key is
    // strFirst, the intLng guide characters from there become strCase.
    bool ChkChr(qint16 intKeyAscii, QStringView strFirst, QStringView strCase,
                qint16 intLng);
    // The same for a row whose window starts one character earlier, at the first
    // letter of the syllable that the player has just typed.
    bool ChkChr3(qint16 intKeyAscii, QStringView strSecond, QStringView strCase,
                 qint16 intLng);
    Verdict judge(qint16 intKeyAscii);
    bool applyRewrite(qint16 intKeyAscii, QStringView trigger, QStringView replacement,
                      qsizetype headLength, qsizetype replacedLength);
    bool followsShOrCh() const;

    bool m_imeOn = false;
    bool m_imeLoaded = false; // the guide was loaded as kana units
    ImeSpellings m_ime;
    QString m_guide;
    QString m_typed;
    qint16 m_pos = 0;
    qint16 m_typeCount = 0;
    bool m_rewritten = false; // the key being judged rewrote the guide
    qint16 &m_allType;
};
