#pragma once

#include "kanatable.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <vector>

// The spellings a Japanese input method accepts, for the matcher: the guide is kept as
// the kana units of the syllable table, and a key that continues some spelling of the
// unit at hand is accepted by rewriting that unit to the spelling the player began.
//
// At the unit at hand, with t the part of it typed already, a key k is taken, in order:
// - as t + k beginning another spelling of the unit, the two-kana units also kana by
//   kana (しゃ "si" + "xya"); っ also by doubling the first letter of the next unit,
//   which may then be rewritten too ("tti" → "cchi");
// - when t is a whole spelling of the unit, as the first letter of the next unit ("nn"
//   shown, "n" typed, then "m": ん is "n");
// - when nothing of the unit is typed, as the continuation of the unit before it, which
//   was typed whole ("n" typed for ん, then "n": ん is "nn").
// The context rules of ん and っ hold throughout: "n" is ん only before a letter that
// starts no syllable with it (not a vowel, y, n or '), and a doubled letter is っ only
// before a unit that starts with that letter (or "t" before "ch").
//
// Nothing is allocated per key: the units live in a list made when the sentence loads,
// the guide is given room for the longest spellings then, and spellings are compared
// as views of the table.
class ImeSpellings
{
public:
    enum class Result {
        Accepted, // the guide was rewritten; the key is its next character
        Refused,  // the unit at hand has other spellings, but none goes on with the key
        Miss,     // nothing at hand has another spelling
    };

    // Splits guide into units (sentence gives the ASCII words that stay as they are) and
    // turns every ん that "n" cannot spell where it stands (at the end, before a vowel)
    // into "nn". guide is rewritten in place and given room to grow.
    void load(QString &guide, QStringView sentence, qsizetype maxGuideLength);

    // The character at next (0-based) was typed as it stands.
    void advance(qsizetype next);

    // Judges key at next, the guide's character there being no match: on Accepted the
    // guide is rewritten so that key is the character at next; the caller appends it to
    // the typed text and moves on.
    Result tryKey(QString &guide, qsizetype next, QChar key);

private:
    struct Unit
    {
        const KanaSyllable *syllable = nullptr; // nullptr: a character the guide shows as it is
        qsizetype length = 0;
    };

    // One spelling: a spelling of the table, or two put together for a unit typed kana by kana.
    struct Spelling
    {
        QStringView head;
        QStringView tail;

        qsizetype size() const { return head.size() + tail.size(); }
        QChar at(qsizetype i) const { return i < head.size() ? head[i] : tail[i - head.size()]; }
        bool startsWith(QStringView typed, QChar key) const;
        bool startsWith(QStringView text) const;
        bool operator==(QStringView text) const { return size() == text.size() && startsWith(text); }
    };

    QStringView spellingOf(const QString &guide, qsizetype unit) const;
    qsizetype startOf(qsizetype unit) const;
    // Whether the unit spelled spelling may stand before the text next (what the next
    // unit is spelled; empty at the end of the guide).
    bool canPrecede(const Unit &unit, QStringView spelling, Spelling next) const;
    bool fitsAfterPrevious(const QString &guide, qsizetype unit, Spelling spelling) const;
    Spelling spellingAfter(const QString &guide, qsizetype unit) const;

    bool continueUnit(QString &guide, QStringView typed, QChar key);
    bool continueSmallTu(QString &guide, QChar key);
    bool startNextUnit(QString &guide, QStringView typed, QChar key);
    bool extendPrevious(QString &guide, QChar key);

    // Rewrites unit to spelling and, when next is given, the unit after it to next.
    bool rewrite(QString &guide, qsizetype unit, Spelling spelling, const Spelling *next = nullptr);

    std::vector<Unit> m_units;
    qsizetype m_current = 0;      // the unit that holds the next character to type
    qsizetype m_currentStart = 0; // where it starts in the guide
    qsizetype m_maxGuideLength = 0;
};
