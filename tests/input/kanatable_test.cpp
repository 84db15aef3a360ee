/*
 * Tests the kana table through its public lookups. kanaSyllables() lists every unit, findKana()
 * maps a kana string to its entry, findKanaBySpelling() maps a romaji spelling back to it, and
 * kanaN(), kanaSmallTu() and kanaLongVowel() return fixed entries. The tests walk the whole table
 * to check three things: names and spellings are unique and round-trip through both lookups, and
 * each unit's characters are hiragana while its spellings are lower-case letters. They also check
 * that lookups refuse partial, upper-case or empty input and that each unit lists its spellings in
 * a fixed order.
 */
#include "input/kanatable.h"
#include "casename.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(KanaTable, EverySpellingNamesOneUnitAndEveryUnitIsNamedOnce)
{
    // These sets collect every name and spelling seen so far, so a repeat fails wherever in the
    // table its first use stands.
    QSet<QString> names;
    QSet<QString> spellings;
    for (const KanaSyllable &syllable : kanaSyllables()) {
        const QString name = syllable.kana.toString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString() << " twice";
        names.insert(name);
        EXPECT_FALSE(syllable.spellings().empty()) << name.toStdString();
        for (const QStringView spelling : syllable.spellings()) {
            EXPECT_FALSE(spellings.contains(spelling.toString()))
                << spelling.toString().toStdString() << " names two units";
            spellings.insert(spelling.toString());
            // The spelling lookup must return this very entry, compared by address, so no other
            // unit may claim the spelling.
            EXPECT_EQ(findKanaBySpelling(spelling), &syllable) << spelling.toString().toStdString();
        }
        EXPECT_EQ(findKana(syllable.kana), &syllable) << name.toStdString();
    }
}

TEST(KanaTable, UnitsAreHiraganaAndSpellingsLowerCaseLetters)
{
    for (const KanaSyllable &syllable : kanaSyllables()) {
        // Each character must lie in the hiragana block from ぁ to ゖ or be the long-vowel mark, so
        // katakana such as シ fails.
        for (const QChar c : syllable.kana)
            EXPECT_TRUE((c >= u'ぁ' && c <= u'ゖ') || c == u'ー') << syllable.kana.toString().toStdString();
        for (const QStringView spelling : syllable.spellings()) {
            // maxKanaSpellingLength() must bound every spelling, including the longest ones such
            // as "ltsu".
            EXPECT_LE(spelling.size(), maxKanaSpellingLength());
            // Besides a to z, only the apostrophe of "n'" and the hyphen that spells ー are
            // allowed.
            for (const QChar c : spelling)
                EXPECT_TRUE((c >= u'a' && c <= u'z') || c == u'\'' || c == u'-')
                    << spelling.toString().toStdString();
        }
    }
}

TEST(KanaTable, LooksUpOnlyWholeSpellingsInLowerCase)
{
    // Only whole spellings match: "sh" is just the start of "shi", a doubled letter names nothing
    // on its own, and upper case is never looked up.
    EXPECT_EQ(findKanaBySpelling(u"sh"), nullptr);
    EXPECT_EQ(findKanaBySpelling(u"SHI"), nullptr);
    EXPECT_EQ(findKanaBySpelling(u"kk"), nullptr);
    EXPECT_EQ(findKanaBySpelling(u""), nullptr);
    // findKana takes hiragana only, so the katakana シ has no entry, and an empty string finds
    // nothing.
    EXPECT_EQ(findKana(u"シ"), nullptr);
    EXPECT_EQ(findKana(u""), nullptr);
}

struct UnitCase
{
    const char *name;
    const char16_t *kana;
    // The unit's spellings, the courses' own first, separated by spaces.
    const char *spellings;
};

class KanaUnitSpellings : public testing::TestWithParam<UnitCase>
{
};

TEST_P(KanaUnitSpellings, ListsTheSpellingsCommonlyTyped)
{
    const UnitCase &c = GetParam();
    const KanaSyllable *syllable = findKana(QStringView(c.kana));
    ASSERT_NE(syllable, nullptr);
    QStringList listed;
    for (const QStringView spelling : syllable->spellings())
        listed.append(spelling.toString());
    // The comparison is of the exact joined string, so order counts: し must list "si shi ci" in
    // that order.
    EXPECT_EQ(listed.join(u' ').toStdString(), c.spellings);
}

// The units whose spellings vary, and one of every row and kind the table covers.
INSTANTIATE_TEST_SUITE_P(
    Table, KanaUnitSpellings,
    testing::Values(
        UnitCase{"A", u"あ", "a"}, UnitCase{"Ka", u"か", "ka ca"}, UnitCase{"Ku", u"く", "ku cu qu"},
        UnitCase{"Shi", u"し", "si shi ci"}, UnitCase{"Se", u"せ", "se ce"},
        UnitCase{"Chi", u"ち", "ti chi"}, UnitCase{"Tsu", u"つ", "tu tsu"},
        UnitCase{"Nu", u"ぬ", "nu"}, UnitCase{"Fu", u"ふ", "fu hu"}, UnitCase{"Mo", u"も", "mo"},
        UnitCase{"Yo", u"よ", "yo"}, UnitCase{"Ro", u"ろ", "ro"}, UnitCase{"Wa", u"わ", "wa"},
        UnitCase{"Wo", u"を", "wo"}, UnitCase{"Ga", u"が", "ga"}, UnitCase{"Ji", u"じ", "zi ji"},
        UnitCase{"Di", u"ぢ", "di"}, UnitCase{"Du", u"づ", "du"}, UnitCase{"Bo", u"ぼ", "bo"},
        UnitCase{"Pa", u"ぱ", "pa"}, UnitCase{"Vu", u"ゔ", "vu"},
        UnitCase{"Kya", u"きゃ", "kya"}, UnitCase{"Gyu", u"ぎゅ", "gyu"},
        UnitCase{"Sha", u"しゃ", "sya sha"}, UnitCase{"Sho", u"しょ", "syo sho"},
        UnitCase{"Ja", u"じゃ", "zya ja jya"}, UnitCase{"Cha", u"ちゃ", "tya cha cya"},
        UnitCase{"Dya", u"ぢゃ", "dya"}, UnitCase{"Nyo", u"にょ", "nyo"}, UnitCase{"Hya", u"ひゃ", "hya"},
        UnitCase{"Byu", u"びゅ", "byu"}, UnitCase{"Pyo", u"ぴょ", "pyo"}, UnitCase{"Mya", u"みゃ", "mya"},
        UnitCase{"Ryo", u"りょ", "ryo"},
        UnitCase{"She", u"しぇ", "sye she"}, UnitCase{"Che", u"ちぇ", "tye che cye"},
        UnitCase{"Je", u"じぇ", "zye je jye"}, UnitCase{"Fa", u"ふぁ", "fa fwa"},
        UnitCase{"Fo", u"ふぉ", "fo fwo"}, UnitCase{"Thi", u"てぃ", "thi"}, UnitCase{"Dhi", u"でぃ", "dhi"},
        UnitCase{"Dhu", u"でゅ", "dhu"}, UnitCase{"Wi", u"うぃ", "wi whi"}, UnitCase{"We", u"うぇ", "we whe"},
        UnitCase{"Va", u"ゔぁ", "va"}, UnitCase{"Twu", u"とぅ", "twu"}, UnitCase{"Kwa", u"くぁ", "qa kwa qwa"},
        UnitCase{"SmallA", u"ぁ", "la xa"}, UnitCase{"SmallI", u"ぃ", "li xi lyi xyi"},
        UnitCase{"SmallYa", u"ゃ", "lya xya"}, UnitCase{"SmallYo", u"ょ", "lyo xyo"},
        UnitCase{"SmallWa", u"ゎ", "lwa xwa"}, UnitCase{"SmallKa", u"ゕ", "lka xka"},
        UnitCase{"SmallTsu", u"っ", "xtu ltu xtsu ltsu"}, UnitCase{"N", u"ん", "nn n n' xn"},
        UnitCase{"LongVowel", u"ー", "-"}),
    caseName);

// The kana chart's rows are all there: a player's table of kana is drawn from these.
TEST(KanaTable, HoldsEveryRowOfTheKanaChart)
{
    const QString plain = QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"
                                         "まみむめもやゆよらりるれろわをん");
    const QString voiced = QStringLiteral("がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽゔ");
    const QString small = QStringLiteral("ぁぃぅぇぉゃゅょっ");
    // Each single character is looked up through a one-character view of the loop variable.
    for (const QChar c : plain + voiced + small)
        EXPECT_NE(findKana(QStringView(&c, 1)), nullptr) << QString(c).toStdString();
    // Contracted sounds: every i-column kana joined with a small ya, yu or yo, such as き and ゃ
    // looked up as きゃ.
    for (const QChar first : QStringLiteral("きぎしじちぢにひびぴみり"))
        for (const QChar second : QStringLiteral("ゃゅょ"))
            EXPECT_NE(findKana(QString(first) + second), nullptr) << QString(first).toStdString();
    for (const QChar first : QStringLiteral("ふ"))
        for (const QChar second : QStringLiteral("ぁぃぇぉ"))
            EXPECT_NE(findKana(QString(first) + second), nullptr);
    // The fixed accessors must return the same entries the lookup finds, compared by address.
    EXPECT_EQ(&kanaN(), findKana(u"ん"));
    EXPECT_EQ(&kanaSmallTu(), findKana(u"っ"));
    EXPECT_EQ(&kanaLongVowel(), findKana(u"ー"));
}

} // namespace
