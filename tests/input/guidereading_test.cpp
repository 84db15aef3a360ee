/*
 * Tests that GuideReading turns a romaji guide and its sentence into a kana reading, and maps a
 * count of typed guide characters to how much of that reading shows as typed, counting only units
 * typed whole. A table covers the spellings: shi or si, a doubled consonant for っ, nn, n',
 * contracted kana, ASCII words, digits and symbols. One test checks that read reports whether it
 * read anew. Another feeds RomajiMatcher one key at a time and hands its rewritten guide back to
 * read after each key.
 */
#include "input/guidereading.h"
#include "input/romajimatcher.h"
#include "casename.h"

#include <gtest/gtest.h>

namespace {

struct ReadingCase
{
    const char *name;
    const char16_t *guide;
    const char16_t *sentence;
    // Counted from the start of the guide: with "shinbun", 2 covers "sh", which completes no kana,
    // so nothing of the reading counts as typed.
    qsizetype typedGuide; // characters of the guide typed
    const char16_t *reading;
    const char16_t *typedReading; // the part of the reading shown as typed
};

class GuideReadingTable : public testing::TestWithParam<ReadingCase>
{
};

TEST_P(GuideReadingTable, ReadsTheGuideAndItsTypedUnits)
{
    const ReadingCase &c = GetParam();
    GuideReading reading;
    reading.read(QString::fromUtf16(c.guide), QString::fromUtf16(c.sentence));
    EXPECT_EQ(reading.reading(), QString::fromUtf16(c.reading));
    // A unit counts only once its whole spelling is typed. With "konnnichiha", 3 characters "kon"
    // leave ん open, since another n follows, so only こ counts; 4 characters give こん. With "kyaku",
    // 3 characters give both kana of きゃ.
    const qsizetype typed = reading.typedLength(c.typedGuide);
    EXPECT_EQ(reading.reading().left(typed), QString::fromUtf16(c.typedReading));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GuideReadingTable,
    testing::Values(
        ReadingCase{"NothingTyped", u"shinbun", u"新聞", 0, u"しんぶん", u""},
        ReadingCase{"ShiHalfTypedIsNotTyped", u"shinbun", u"新聞", 2, u"しんぶん", u""},
        ReadingCase{"ShiTypedWhole", u"shinbun", u"新聞", 3, u"しんぶん", u"し"},
        ReadingCase{"SiTypedWhole", u"sinbun", u"新聞", 2, u"しんぶん", u"し"},
        ReadingCase{"SingleNBeforeConsonant", u"sinbun", u"新聞", 3, u"しんぶん", u"しん"},
        ReadingCase{"AllTyped", u"sinbun", u"新聞", 6, u"しんぶん", u"しんぶん"},
        ReadingCase{"DoubledTIsSmallTu", u"botti", u"ぼっち", 3, u"ぼっち", u"ぼっ"},
        ReadingCase{"DoubledCIsSmallTu", u"bocchi", u"ぼっち", 3, u"ぼっち", u"ぼっ"},
        ReadingCase{"ChiAfterSmallTuHalfTyped", u"bocchi", u"ぼっち", 5, u"ぼっち", u"ぼっ"},
        ReadingCase{"TBeforeCh", u"matcha", u"抹茶", 3, u"まっちゃ", u"まっ"},
        ReadingCase{"TripleNFirstTwoAreN", u"konnnichiha", u"こんにちは", 4, u"こんにちは", u"こん"},
        ReadingCase{"TripleNOneTyped", u"konnnichiha", u"こんにちは", 3, u"こんにちは", u"こ"},
        ReadingCase{"NApostropheHalfTyped", u"hon'ya", u"本屋", 3, u"ほんや", u"ほ"},
        ReadingCase{"NApostropheTyped", u"hon'ya", u"本屋", 4, u"ほんや", u"ほん"},
        ReadingCase{"KyaHalfTyped", u"kyaku", u"客", 2, u"きゃく", u""},
        ReadingCase{"KyaTypedCountsBothKana", u"kyaku", u"客", 3, u"きゃく", u"きゃ"},
        ReadingCase{"AsciiWordStaysAsItStands", u"python womanabu", u"python を学ぶ", 3, u"python をまなぶ",
                    u"pyt"},
        ReadingCase{"AsciiWordThenKana", u"python womanabu", u"python を学ぶ", 9, u"python をまなぶ",
                    u"python を"},
        ReadingCase{"DigitsBetweenKana", u"3paku4ka", u"3泊4日", 4, u"3ぱく4か", u"3ぱ"},
        ReadingCase{"LongVowelMarkAndSymbol", u"ra-men!", u"ラーメン！", 3, u"らーめん!", u"らー"},
        ReadingCase{"MinusBetweenDigits", u"7-3kai", u"7-3回", 4, u"7-3かい", u"7-3"},
        ReadingCase{"UpperCaseLetters", u"CDwokau", u"ＣＤを買う", 4, u"CDをかう", u"CDを"},
        ReadingCase{"EmptyGuide", u"", u"", 0, u"", u""}),
    caseName);

// The same guide again is not read anew; a new sentence or a respelled guide is.
TEST(GuideReading, ReadsAgainOnlyWhenTheGuideChanges)
{
    GuideReading reading;
    ASSERT_TRUE(reading.read(QStringLiteral("tuki"), QStringLiteral("月")));
    EXPECT_FALSE(reading.read(QStringLiteral("tuki"), QStringLiteral("月")));
    EXPECT_EQ(reading.reading(), QStringLiteral("つき"));
    // A respelled guide is read anew, yet gives the same reading; only the map from guide to
    // reading changes.
    EXPECT_TRUE(reading.read(QStringLiteral("tsuki"), QStringLiteral("月")));
    EXPECT_EQ(reading.reading(), QStringLiteral("つき"));
    // In "tsuki", "ts" completes nothing, so it maps to 0 characters; "tsu" maps to 1, つ.
    EXPECT_EQ(reading.typedLength(2), 0);
    EXPECT_EQ(reading.typedLength(3), 1);
    EXPECT_TRUE(reading.read(QStringLiteral("ai"), QStringLiteral("愛")));
    EXPECT_EQ(reading.reading(), QStringLiteral("あい"));
}

struct RespellingCase
{
    const char *name;
    bool imeSpellings;
    const char16_t *guide;
    const char16_t *sentence;
    const char *keys;
    const char16_t *guideAfter; // as the matcher respelled it
    const char16_t *typedReading;
};

class GuideReadingRespelled : public testing::TestWithParam<RespellingCase>
{
};

// The reading follows the guide as the matcher rewrote it for the player's spelling:
// the units typed whole are those of the new spelling.
TEST_P(GuideReadingRespelled, FollowsTheMatchersGuide)
{
    const RespellingCase &c = GetParam();
    qint16 allType = 0;
    RomajiMatcher matcher(allType);
    matcher.setImeSpellings(c.imeSpellings);
    const QString sentence = QString::fromUtf16(c.sentence);
    matcher.loadSentence(QString::fromUtf16(c.guide), sentence);
    GuideReading reading;
    // The reading is taken from the matcher's guide, not the table's, so that it uses the same
    // spelling the matcher will judge keys against.
    reading.read(matcher.guide(), sentence);
    const QString before = reading.reading();
    for (const char *key = c.keys; *key; ++key) {
        ASSERT_EQ(matcher.judgeKey(qint16(*key)).verdict, RomajiMatcher::Verdict::Accepted) << *key;
        // After each accepted key the guide may have been rewritten, as "tukinosabaku" becomes
        // "tsukinosabaku" once "ts" is typed, so it is read again every time.
        reading.read(matcher.guide(), sentence);
    }
    EXPECT_EQ(matcher.guide(), QString::fromUtf16(c.guideAfter));
    // Respelling must not change the kana: only which guide characters belong to which unit.
    EXPECT_EQ(reading.reading(), before);
    // The number of keys typed serves as the count of guide characters typed. In NnAsN, "sinb"
    // turns the guide into "sinbunn", and those 4 characters cover し and ん whole, giving しん.
    EXPECT_EQ(reading.reading().left(reading.typedLength(matcher.typed().size())), QString::fromUtf16(c.typedReading));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GuideReadingRespelled,
    testing::Values(RespellingCase{"TuAsTsuHalfTyped", false, u"tukinosabaku", u"月の砂漠", "ts", u"tsukinosabaku", u""},
                    RespellingCase{"TuAsTsuTyped", false, u"tukinosabaku", u"月の砂漠", "tsu", u"tsukinosabaku", u"つ"},
                    RespellingCase{"TiAsChi", false, u"tizu", u"地図", "chi", u"chizu", u"ち"},
                    RespellingCase{"SyaAsSha", false, u"syasin", u"写真", "sha", u"shasin", u"しゃ"},
                    RespellingCase{"SmallTuAsC", true, u"botti", u"ぼっち", "bocc", u"bocchi", u"ぼっ"},
                    RespellingCase{"NnAsN", true, u"sinnbun", u"新聞", "sinb", u"sinbunn", u"しん"}),
    caseName);

} // namespace
