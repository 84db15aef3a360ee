#pragma once

#include "kanatable.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <span>

// Splits romaji, a guide as shown or keys as typed, into kana units: the longest
// spelling of the syllable table at each place, with the context rules of ん, っ and ー.
//
// - ん. A single "n" is ん only where no longer syllable starts with it: "na", "nya"
//   are な and にゃ, and "nn" is ん, so "konnnichiha" is こ ん に ち は while
//   "konnichiha" is こ ん い ち は, as the courses spell them and an input method reads
//   them. "n" before another consonant, before a character that is not a lower-case
//   letter, or at the end is ん; "n'" and "xn" are ん anywhere ("hon'ya" is ほんや).
// - っ. A lower-case consonant other than n is っ when the next unit is a syllable that
//   starts with the same letter ("kka", "ssha", "ttsu", "cchi"), and "t" is っ before a
//   syllable that starts with "ch" ("tchi", "matcha"). The unit's spelling is then that
//   one letter. "xtu", "ltu", "xtsu" and "ltsu" are っ typed on its own.
// - ー. "-" is the long-vowel mark after a lower-case vowel, unless a digit follows
//   ("pa-teli-" is ぱ ー て ぃ ー); elsewhere it is a hyphen or minus sign
//   ("7-3", "kionga-2do", "tar -xzf").
//
// Everything else is a unit of its own, named by its character: digits, symbols,
// spaces, upper-case letters, and lower-case letters that begin no syllable ("c++" is
// c + +). A surrogate pair stays one unit.
//
// Given the sentence the guide belongs to, the ASCII text of the sentence is typed as it
// stands there: each run of ASCII characters of the sentence that the guide holds, in
// order, is split into single characters, so that English words are not read as kana
// ("matplotlib detya-to" with its sentence "matplotlib でチャート" is m a t p l o t l i b
// then で ちゃ ー と; without it, ま t p ぉ t ぃ b で ちゃ ー と). A run the guide does not
// hold is passed over.
//
// Keys typed so far may stop inside a syllable ("ky"): its letters are units of their
// own until the syllable is complete. Without the sentence, ASCII words glued to romaji
// can read as kana: "800pxnisuru" holds "xn", which is ん.
//
// Positions and lengths count UTF-16 code units of the text and start at 0.

// One unit found at a place in the text, without copying anything.
struct KanaMatch
{
    const KanaSyllable *syllable = nullptr; // nullptr: a character that is a unit of its own
    qsizetype length = 0;                   // characters of the text that the unit covers
};

// The unit that starts at pos in text. A match of length 0 only at or past the end.
KanaMatch matchKanaUnit(QStringView text, qsizetype pos);

struct KanaUnit
{
    const KanaSyllable *syllable = nullptr; // the table's unit; nullptr for a character of its own
    QString name;                           // the hiragana, or the character itself
    QString spelling;                       // the unit's text as it stands in the input
    qsizetype start = 0;
    qsizetype length = 0;

    bool isKana() const { return syllable != nullptr; }
    friend bool operator==(const KanaUnit &, const KanaUnit &) = default;
};

// The units of text, in order; their spellings joined give text back exactly. sentence
// is the Japanese sentence that text is the romaji of, or empty.
QList<KanaUnit> splitKanaUnits(QStringView text, QStringView sentence = {});

// The reading of units for display: the hiragana of each kana unit and the character
// of each other unit, in order ("3paku4ka" reads "3ぱく4か").
QString kanaReading(std::span<const KanaUnit> units);
QString kanaReading(QStringView romaji, QStringView sentence = {});
