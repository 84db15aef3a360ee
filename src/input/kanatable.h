#pragma once

#include <QStringList>
#include <QStringView>

#include <array>
#include <span>

// The romaji syllables of Japanese: every kana unit a player types as one piece, named
// by its hiragana, with the spellings that romaji input methods commonly accept for it.
//
// A unit is one kana (し), or a kana with the small kana that belongs to it and is typed
// with it (しゃ, てぃ, ふぁ). Small kana typed on their own (ぁ, ゃ, っ) are units too.
// The first spelling of a unit is the one the built-in courses use where they spell it
// with fixed letters (si, ti, tu, zi, fu, sya, zya, tya, la); っ has no fixed letters in
// the courses, which double the next consonant instead.
//
// Two units also have spellings that depend on what follows, which the splitter in
// kanaunits.h applies:
// - ん is "n" only where no syllable begins with that n (before a consonant other than n
//   or y, before anything that is not a letter, at the end); "nn", "n'" and "xn" always.
// - っ is also typed by doubling the first consonant of the next unit ("kka", "ssha",
//   "ttsu", "cchi"), and as "t" before "ch" ("tchi").
// - ー is "-", which is also a plain hyphen or minus sign.
//
// Everything is lower case: upper-case letters are never part of a syllable.

enum class KanaGroup {
    Plain,      // the あ to ん rows without ん: あ か さ た な は ま や ら わ を
    Voiced,     // が ざ だ ば rows and the ぱ row, and ゔ
    Contracted, // a kana of the い column with a small ゃ, ゅ or ょ: きゃ しゅ ちょ ...
    Foreign,    // sounds written for loan words: ふぁ てぃ でゅ しぇ うぃ ゔぁ ...
    Small,      // small kana typed on their own: ぁ ゃ ゎ っ ...
    Mark,       // ん and the long-vowel mark ー
};

struct KanaSyllable
{
    static constexpr qsizetype kMaxSpellings = 4;

    QStringView kana; // hiragana, one or two characters
    std::array<QStringView, kMaxSpellings> spellingSlots;
    KanaGroup group;
    // Accepted by input methods but seldom written: lists of the kana that a player
    // practises may leave it out.
    bool rare = false;

    // The spellings of the unit, the courses' own first.
    constexpr std::span<const QStringView> spellings() const
    {
        qsizetype count = 0;
        while (count < kMaxSpellings && !spellingSlots[count].isNull())
            ++count;
        return std::span<const QStringView>(spellingSlots.data(), count);
    }
};

// The whole table, in the order of the kana chart: plain rows, voiced rows, contracted
// sounds, foreign sounds, small kana, then ん and ー.
std::span<const KanaSyllable> kanaSyllables();

// The longest spelling in the table, in characters.
qsizetype maxKanaSpellingLength();

// The unit named kana (hiragana, as in the table), or nullptr.
const KanaSyllable *findKana(QStringView kana);

// The unit that spelling is one of the table's spellings of, or nullptr. Exact and
// case-sensitive; the context rules of っ are not applied here ("kk" is no spelling),
// and "n" and "-" are found as ん and ー.
const KanaSyllable *findKanaBySpelling(QStringView spelling);

// A unit of two kana can also be typed kana by kana: しゃ as "si" + "xya", てぃ as
// "te" + "li". These are the units of its two kana; both nullptr for a unit of one kana.
struct KanaParts
{
    const KanaSyllable *main = nullptr;  // し, て
    const KanaSyllable *small = nullptr; // ゃ, ぃ
};
KanaParts kanaParts(const KanaSyllable &unit);

// Every way the unit is typed on its own: its spellings, then, for a unit of two kana,
// each spelling of the first with each of the small kana ("si" + "xya"). っ doubling
// the next consonant and ん's "n" are context rules, not listed apart.
QStringList typedSpellings(const KanaSyllable &unit);

// The units that ん, っ and ー are, for the context rules.
const KanaSyllable &kanaN();
const KanaSyllable &kanaSmallTu();
const KanaSyllable &kanaLongVowel();
