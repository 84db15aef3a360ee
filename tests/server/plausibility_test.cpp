#include "registration/coursekeys.h"
#include "registration/plausibility.h"

#include "casename.h"
#include "gamerequest.h"
#include "registration/query.h"

#include "play/questionfile.h"
#include "play/questionlist.h"
#include "play/respelling.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const char *const kBuiltInCourses[] = {"normal", "special", "apply", "mania"};

// The submission the server reads from the game's request for the course.
Submission submitted(const GameCourse &course)
{
    const RegistrationQuery::Parsed parsed =
        RegistrationQuery::parse(travellingQuery(gameState(course), course.newBest));
    EXPECT_TRUE(parsed.submission.has_value()) << parsed.error.toStdString();
    return parsed.submission.value_or(Submission{});
}

KeyBounds boundsOf(const char *course)
{
    const std::optional<KeyBounds> bounds = BuiltInCourses::keyBounds(QString::fromLatin1(course));
    EXPECT_TRUE(bounds.has_value()) << course;
    return bounds.value_or(KeyBounds{});
}

// --- The keys of one sentence ---

struct SentenceCase
{
    const char *name;
    const char16_t *romaji;
    const char16_t *sentence;
    KeyBounds bounds;
};

const SentenceCase kSentences[] = {
    {"OneSpelling", u"ka", u"", {2, 2}},
    {"ShiOrSi", u"si", u"", {2, 3}},
    // きゃ as "kya", or kana by kana as "kixya" / "kilya".
    {"ContractedKanaByKana", u"kya", u"", {3, 5}},
    // ちゃ: tya, cha, cya; or ti/chi + xya/lya.
    {"ContractedWithLongMain", u"tya", u"", {3, 6}},
    // っ doubled (one key) or "xtsu" (four), then か.
    {"SmallTuDoubledOrAlone", u"kka", u"", {3, 6}},
    // ん as "n" before a consonant, or "nn", "n'", "xn".
    {"NBeforeConsonant", u"konnbanha", u"", {8, 9 + 1}},
    // ん at the end, or before a vowel or y, takes two keys at least.
    {"NAtTheEnd", u"honn", u"", {4, 4}},
    {"NBeforeAVowel", u"kanni", u"", {5, 6}},
    {"NBeforeY", u"konnyaku", u"", {8, 8}},
    {"NBeforeASymbol", u"onn!", u"", {3, 4}},
    // っ before a vowel cannot be doubled: "xtu", "ltu", "xtsu", "ltsu".
    {"SmallTuBeforeAVowel", u"xtua", u"", {4, 5}},
    // う has "whu".
    {"UWithThreeLetters", u"u", u"", {1, 3}},
    {"LongVowelMark", u"pa-", u"", {3, 3}},
    // Digits, symbols and upper case are one key each.
    {"SymbolsAndDigits", u"7-3!", u"", {4, 4}},
    // An English word of the sentence is typed as it stands.
    {"AsciiWordOfTheSentence", u"matplotlib", u"matplotlib", {10, 10}},
    {"Empty", u"", u"", {0, 0}},
};

class SentenceKeys : public testing::TestWithParam<SentenceCase>
{
};

TEST_P(SentenceKeys, SpanEverySpelling)
{
    const SentenceCase &c = GetParam();
    EXPECT_EQ(romajiKeyBounds(QStringView(c.romaji), QStringView(c.sentence)), c.bounds);
}

INSTANTIATE_TEST_SUITE_P(Table, SentenceKeys, testing::ValuesIn(kSentences), caseName);

// --- The built-in courses ---

TEST(BuiltInCourseKeys, AreWorkedOutForTheFourCoursesOnly)
{
    EXPECT_TRUE(BuiltInCourses::ready());
    for (const char *course : kBuiltInCourses) {
        const KeyBounds bounds = boundsOf(course);
        EXPECT_GT(bounds.fewest, 100) << course;
        EXPECT_LT(bounds.fewest, bounds.most) << course;
    }
    EXPECT_FALSE(BuiltInCourses::keyBounds(QStringLiteral("file")).has_value());
    EXPECT_FALSE(BuiltInCourses::keyBounds(QStringLiteral("Normal")).has_value());
}

// Every guide the game can show for a course, in every spelling the settings choose,
// is typed in a number of keys within the course's bounds.
class BuiltInCourse : public testing::TestWithParam<const char *>
{
};

TEST_P(BuiltInCourse, EveryRespelledGuideLiesWithinTheBounds)
{
    const QString course = QString::fromLatin1(GetParam());
    const KeyBounds bounds = boundsOf(GetParam());
    auto list = std::make_unique<QuestionList>();
    ASSERT_TRUE(FileLoad(*list, QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/%1.txt").arg(course)).ok());

    const auto guideKeys = [&](const std::optional<SpellingChoices> &choices) {
        qint32 keys = 0;
        for (const auto &row : list->strQuestion) {
            if (row[0] == kEndMarker)
                break;
            keys += qint32((choices ? respellGuide(row[1], *choices) : row[1]).size());
        }
        return keys;
    };
    EXPECT_TRUE(bounds.holds(guideKeys(std::nullopt))) << guideKeys(std::nullopt);
    for (qint16 twoWay = 0; twoWay < 2; ++twoWay) {
        for (qint16 threeWay = 0; threeWay < 3; ++threeWay) {
            const SpellingChoices choices{twoWay, twoWay, twoWay, twoWay, twoWay, twoWay, threeWay, threeWay, twoWay};
            EXPECT_TRUE(bounds.holds(guideKeys(choices)))
                << guideKeys(choices) << " keys with the choices " << twoWay << "/" << threeWay;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Courses, BuiltInCourse, testing::ValuesIn(kBuiltInCourses),
                         [](const auto &info) { return std::string(info.param); });

// --- Results that could not have been typed ---

struct ForgedCase
{
    const char *name;
    const char *course;
    qint16 allType;
    qint16 diffType;
    qint32 time; // hundredths of a second
    const char *reasonHolds;
};

const ForgedCase kForged[] = {
    // The normal course's text is far longer than five keys.
    {"FiveKeysOnNormal", "normal", 5, 0, 100, "正打数が少なすぎます"},
    {"FiveKeysOnNormalSlowly", "normal", 5, 0, 10000, "正打数が少なすぎます"},
    {"MoreKeysThanAnySpelling", "special", 6000, 0, 300000, "正打数が多すぎます"},
    {"KeysIn1s", "normal", 181, 0, 100, "タイプ速度が速すぎます"},
    {"KeysPerSecond1800", "file", 18, 0, 1, "タイプ速度が速すぎます"},
    {"JustOver20OnOwnFile", "file", 401, 0, 2000, "タイプ速度が速すぎます"},
    {"KeysWithoutTime", "file", 50, 0, 0, "タイプ速度が速すぎます"},
};

class Forged : public testing::TestWithParam<ForgedCase>
{
};

TEST_P(Forged, IsRefusedWithItsReason)
{
    const ForgedCase &c = GetParam();
    GameCourse course;
    course.course = QString::fromLatin1(c.course);
    course.allType = c.allType;
    course.diffType = c.diffType;
    course.evaluatedAt = c.time;
    course.sentAt = c.time;
    course.newBest = false;
    EXPECT_TRUE(Plausibility::problem(submitted(course)).contains(QString::fromUtf8(c.reasonHolds)))
        << Plausibility::problem(submitted(course)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, Forged, testing::ValuesIn(kForged), caseName);

// A built-in course typed in its fewest keys just above 20 keys a second: the speed
// rounds to 20.00, but the time is below what the course takes at that speed.
TEST(Plausibility, RefusesATimeBelowTheCourseAtTheHighestSpeed)
{
    const KeyBounds bounds = boundsOf("normal");
    GameCourse course;
    course.allType = qint16(bounds.fewest);
    course.diffType = 0;
    course.evaluatedAt = course.sentAt = bounds.fewest * 5 - 1;
    course.newBest = false;
    const Submission s = submitted(course);
    ASSERT_EQ(s.speed, 20.0);
    EXPECT_TRUE(Plausibility::problem(s).contains(QStringLiteral("タイプタイムが短すぎます")))
        << Plausibility::problem(s).toStdString();
}

struct GenuineCase
{
    const char *name;
    const char *course;
    int extraKeys; // correct keys beyond the course's fewest; -1 for its most
    qint16 diffType;
    double keysPerSecond;
};

const GenuineCase kGenuine[] = {
    {"FewestKeys", "normal", 0, 0, 5},
    {"MostKeys", "special", -1, 12, 4},
    {"TypicalRun", "apply", 60, 31, 6.5},
    {"AtTheHighestSpeed", "mania", 10, 0, 20},
    {"SlowWithManyMisses", "normal", 30, 400, 1.2},
};

class GenuineCourse : public testing::TestWithParam<GenuineCase>
{
};

TEST_P(GenuineCourse, IsPlausible)
{
    const GenuineCase &c = GetParam();
    const KeyBounds bounds = boundsOf(c.course);
    GameCourse course;
    course.course = QString::fromLatin1(c.course);
    const qint32 correct = c.extraKeys < 0 ? bounds.most : bounds.fewest + c.extraKeys;
    course.allType = qint16(correct + c.diffType);
    course.diffType = c.diffType;
    course.evaluatedAt = course.sentAt = qint32(course.allType * 100 / c.keysPerSecond) + 1;
    course.newBest = false;
    EXPECT_EQ(Plausibility::problem(submitted(course)), QString());
}

INSTANTIATE_TEST_SUITE_P(Table, GenuineCourse, testing::ValuesIn(kGenuine), caseName);

TEST(Plausibility, TakesAnyLengthOfOwnFile)
{
    GameCourse course;
    course.course = QStringLiteral("file");
    course.newBest = false;
    for (const qint16 keys : {qint16(1), qint16(5), qint16(3000)}) {
        course.allType = keys;
        course.diffType = 0;
        course.evaluatedAt = course.sentAt = keys * 10; // 10 keys a second
        EXPECT_EQ(Plausibility::problem(submitted(course)), QString()) << keys;
    }
}

} // namespace
