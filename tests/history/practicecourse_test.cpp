/*
 * Tests how a practice course is composed from the word bank and a list of focus units, and the
 * helpers it relies on. The fixture reads the bank once per test in SetUp and holds six focus
 * units with weights falling from 6 to 1; the parameterized common-units suite reuses it with its
 * own focus lists. Checks cover course size, distinct records and length mix, how much more often
 * focus units occur than in the bank or the built-in courses, seed determinism, and that the
 * written file loads and every guide types through. Separate tests cover kanaShares, practiceFocus
 * ranking and word bank parsing.
 */
#include "history/practicecourse.h"
#include "common/gamefiles.h"
#include "input/kanaunits.h"
#include "input/romajimatcher.h"
#include "play/questionfile.h"
#include "play/respelling.h"
#include "casename.h"
#include "runbuilder.h"
#include "tempfolder.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

using namespace History;
using namespace Qt::StringLiterals;

namespace {

const QString kWordBank = QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/words.txt");

// Occurrences of each focus unit per kana unit of the records' romaji.
std::vector<double> focusShare(std::span<const WordRecord> records, std::span<const PracticeFocus> focus)
{
    // One counter per focus entry, kept at the same index as in focus.
    std::vector<double> counts(focus.size(), 0);
    // Counts every unit, kana or not, so the shares here differ from the kana-only shares of the
    // common-units test.
    double units = 0;
    for (const WordRecord &record : records) {
        for (const KanaUnit &unit : splitKanaUnits(record.romaji, record.written)) {
            ++units;
            for (std::size_t f = 0; f < focus.size(); ++f)
                if (unit.name == focus[f].unit)
                    ++counts[f];
        }
    }
    // Turns counts into shares of all units, so a short course and the large bank compare on the
    // same scale.
    for (double &count : counts)
        count /= units;
    return counts;
}

class PracticeCourseTest : public testing::Test
{
protected:
    // A fatal failure here stops the test body from running, so no test works on an empty bank.
    void SetUp() override
    {
        const auto bank = readWordBank(kWordBank);
        ASSERT_TRUE(bank.has_value());
        m_bank = *bank;
    }

    std::vector<WordRecord> m_bank;
    // Weights fall with rank, so つ counts most and ゆ least when the course is composed.
    const std::vector<PracticeFocus> m_focus{
        {u"つ"_s, 6}, {u"ぬ"_s, 5}, {u"ちゃ"_s, 4}, {u"ふ"_s, 3}, {u"ぢ"_s, 2}, {u"ゆ"_s, 1},
    };
};

TEST_F(PracticeCourseTest, TwentyFiveDistinctRecordsOfMixedLengths)
{
    // The bank must be large enough for the course to pick distinct records of every length.
    ASSERT_GT(m_bank.size(), 1500u);
    const PracticeCourse course = composePracticeCourse(m_bank, m_focus, 7);
    ASSERT_EQ(course.records.size(), std::size_t(kPracticeRecords));
    QSet<QString> seen;
    int shortOnes = 0, mediumOnes = 0, longOnes = 0;
    for (const WordRecord &record : course.records) {
        EXPECT_FALSE(seen.contains(record.romaji)) << record.romaji.toStdString();
        seen.insert(record.romaji);
        // Length buckets by romaji letters: up to 6 is short, 7 to 11 medium, 12 or more long; for
        // example "hasiru" has 6 and is short.
        const qsizetype letters = record.romaji.size();
        (letters <= 6 ? shortOnes : letters <= 11 ? mediumOnes : longOnes)++;
    }
    // At least 8 in each bucket, so no single length can fill the course.
    EXPECT_GE(shortOnes, 8);
    EXPECT_GE(mediumOnes, 8);
    EXPECT_GE(longOnes, 8);
}

TEST_F(PracticeCourseTest, HoldsTheFocusUnitsFarMoreOftenThanTheBank)
{
    const PracticeCourse course = composePracticeCourse(m_bank, m_focus, 7);
    // The same measure is applied to course and bank, and each focus unit must reach at least
    // triple its bank share.
    const std::vector<double> inCourse = focusShare(course.records, m_focus);
    const std::vector<double> inBank = focusShare(m_bank, m_focus);
    for (std::size_t f = 0; f < m_focus.size(); ++f)
        EXPECT_GE(inCourse[f], 3 * inBank[f]) << m_focus[f].unit.toStdString();
}

TEST_F(PracticeCourseTest, SameSeedSameCourseOtherSeedAnother)
{
    // The whole written text is compared, so record order must repeat along with the choice of
    // records.
    const QByteArray first = practiceCourseText(composePracticeCourse(m_bank, m_focus, 11));
    EXPECT_EQ(practiceCourseText(composePracticeCourse(m_bank, m_focus, 11)), first);
    EXPECT_NE(practiceCourseText(composePracticeCourse(m_bank, m_focus, 12)), first);
}

TEST_F(PracticeCourseTest, WithoutFocusStillAFullCourseThatTheSeedVaries)
{
    // With no focus the course is still full length, and the seed alone must change it.
    const PracticeCourse course = composePracticeCourse(m_bank, {}, 3);
    EXPECT_EQ(course.records.size(), std::size_t(kPracticeRecords));
    EXPECT_NE(practiceCourseText(composePracticeCourse(m_bank, {}, 4)), practiceCourseText(course));
}

// The file written where the game keeps the practice course loads as a course, and every
// guide, respelled as each spelling choice would show it, types through key by key.
TEST_F(PracticeCourseTest, WrittenFileLoadsAndEveryGuideTypesThrough)
{
    TempFolder folder;
    const GameFiles files(folder.path());
    const PracticeCourse course = composePracticeCourse(m_bank, m_focus, 5);
    ASSERT_TRUE(writePracticeCourse(course, files.practiceCourse()));
    // The written file must end with the end-marker record and a CRLF.
    EXPECT_TRUE(folder.read(u"data/practice.txt"_s).endsWith("\r\n\xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A,owari\r\n"));

    QuestionList list;
    const LoadResult loaded = FileLoad(list, files.practiceCourse());
    ASSERT_TRUE(loaded.ok()) << loaded.message.toStdString();
    // The end marker is loaded as one more question after the course records.
    ASSERT_EQ(list.intQuestionCount, kPracticeRecords + 1);
    EXPECT_EQ(list.strQuestion[kPracticeRecords][0], kEndMarker);
    EXPECT_TRUE(checkQuestionFile(files.practiceCourse()).ok());

    // Each pass sets all nine spelling slots to the same choice, 0, 1 or 2.
    for (const qint16 choice : {0, 1, 2}) {
        ::SpellingChoices choices{choice, choice, choice, choice, choice, choice, choice, choice, choice};
        for (int row = 0; row < kPracticeRecords; ++row) {
            EXPECT_EQ(list.strQuestion[row][0], course.records[std::size_t(row)].written);
            const QString guide = respellGuide(list.strQuestion[row][1], choices);
            qint16 allType = 0;
            RomajiMatcher matcher(allType);
            matcher.loadSentence(guide);
            // Every character of the respelled guide, typed as its own key, must be accepted, and
            // afterwards the typed text must equal the guide.
            for (const QChar key : guide)
                EXPECT_EQ(matcher.judgeKey(qint16(key.unicode())).verdict, RomajiMatcher::Verdict::Accepted)
                    << guide.toStdString();
            EXPECT_EQ(matcher.typed(), matcher.guide()) << guide.toStdString();
        }
    }
}

// Weak units that the built-in courses hold often: the course holds the first of them
// at least three times as often as the courses do, as many of them as the word bank
// allows, and the others at least half as often as that. How many the bank allows is
// given per case, as measured on data/words.txt: all seven of the kana at 1-3 % of the
// courses; of seven at 3-4 %, four (together a seventh of the courses' kana, so tripled
// almost half of the practice course); of the commonest, い and う (over a tenth).
struct CommonUnitsCase
{
    const char *name;
    std::vector<QString> units; // weakest first
    // The first `tripled` units must reach 3x their usual share; the rest need only 1.5x.
    std::size_t tripled;        // how many of the first reach 3x
};

class PracticeCourseCommonUnits : public PracticeCourseTest, public testing::WithParamInterface<CommonUnitsCase>
{
};

TEST_P(PracticeCourseCommonUnits, HoldsTheWeakestAtLeastThreeTimesAsOftenAsTheBuiltInCourses)
{
    const QHash<QString, double> usual = kanaShares(builtInCourseFiles(QStringLiteral(SORAKEY_SOURCE_DATA_DIR)));
    std::vector<PracticeFocus> focus;
    for (const QString &unit : GetParam().units) {
        // Units below 1 % are left out of these cases, and a nonzero usual share keeps the ratio
        // below from dividing by zero.
        ASSERT_GT(usual.value(unit), 0.01) << unit.toStdString();
        // Weight is the number of units left, counting this one, so the first of seven gets 7 and
        // the last 1; the usual share goes to the composer too.
        focus.push_back(PracticeFocus{unit, double(GetParam().units.size() - focus.size()), usual.value(unit)});
    }
    // Three seeds, so a pass cannot rest on one lucky draw.
    for (const quint32 seed : {1u, 2u, 3u}) {
        const PracticeCourse course = composePracticeCourse(m_bank, focus, seed);
        ASSERT_EQ(course.records.size(), std::size_t(kPracticeRecords));
        // Kana shares, as the built-in courses' shares are.
        std::vector<double> held(focus.size(), 0);
        double kana = 0;
        for (const WordRecord &record : course.records)
            for (const KanaUnit &unit : splitKanaUnits(record.romaji, record.written)) {
                // Only kana count, matching how kanaShares measures the built-in courses.
                if (!unit.isKana())
                    continue;
                ++kana;
                for (std::size_t f = 0; f < focus.size(); ++f)
                    held[f] += unit.name == focus[f].unit ? 1 : 0;
            }
        for (std::size_t f = 0; f < focus.size(); ++f) {
            // Course share over usual share; for example 3 % in the course against 1 % usual gives
            // 3.0.
            const double ratio = held[f] / kana / focus[f].usualShare;
            EXPECT_GE(ratio, f < GetParam().tripled ? 3.0 : 1.5)
                << "seed " << seed << " " << focus[f].unit.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, PracticeCourseCommonUnits,
    testing::Values(
        CommonUnitsCase{"OneToThreePercent", {u"ら"_s, u"え"_s, u"ま"_s, u"な"_s, u"お"_s, u"く"_s, u"り"_s}, 7},
        CommonUnitsCase{"ThreeToFourPercent", {u"で"_s, u"た"_s, u"る"_s, u"に"_s, u"は"_s, u"か"_s, u"し"_s}, 4},
        CommonUnitsCase{"TheCommonestFiveFirst", {u"い"_s, u"う"_s, u"ん"_s, u"の"_s, u"は"_s, u"か"_s, u"し"_s}, 2}),
    caseName);

TEST(KanaShares, ShareOfEachKanaAmongTheKanaOfFilesThatLoad)
{
    TempFolder folder;
    // The one record holds one kana twice and another once, plus a non-kana "!", giving shares of
    // 2/3 and 1/3; the end line adds no entry, since exactly two are expected.
    const QString course = folder.write(u"data/one.txt"_s, "\xE3\x81\x97\xE3\x81\x97\xE3\x81\x8B!,shishika!\r\n"
                                                           "\xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A\r\n");
    const QString broken = folder.write(u"data/broken.txt"_s, "\xE3\x81\x8B,ka\r\n");
    // The broken file, which has only one line, and the missing file must add nothing to the
    // shares.
    const QHash<QString, double> shares = kanaShares({course, broken, folder.file(u"data/none.txt"_s)});
    EXPECT_EQ(shares.size(), 2);
    EXPECT_DOUBLE_EQ(shares.value(u"し"_s), 2.0 / 3);
    EXPECT_DOUBLE_EQ(shares.value(u"か"_s), 1.0 / 3);
    // The four built-in course files come back in this fixed order under the given folder.
    EXPECT_EQ(builtInCourseFiles(u"/d"_s),
              (QStringList{u"/d/normal.txt"_s, u"/d/special.txt"_s, u"/d/apply.txt"_s, u"/d/mania.txt"_s}));
}

TEST(PracticeFocusTest, RankedKanaFirstThenUncertainWithFallingWeights)
{
    RunBuilder builder;
    // つ and "1" each get 12 keys with one miss in every unit, か gets 12 clean keys, and ぬ gets
    // only 3 with a miss.
    builder.sentence(100)
        .repeat(12, u"つ"_s, u"tu"_s, 100, {{1, u'y'}})
        .repeat(12, u"か"_s, u"ka"_s, 100)
        .repeat(12, u"1"_s, u"1"_s, 100, {{0, u'2'}})
        .repeat(3, u"ぬ"_s, u"nu"_s, 100, {{0, u'm'}});
    const std::vector runs{builder.build()};
    const Analysis analysis = analyse(runs);
    // Limited to three units; only つ has a known usual share.
    const std::vector<PracticeFocus> focus = practiceFocus(analysis, 3, {{u"つ"_s, 0.02}});
    ASSERT_EQ(focus.size(), 3u);
    EXPECT_EQ(focus[0].unit, u"つ"_s);
    EXPECT_EQ(focus[1].unit, u"か"_s);
    EXPECT_EQ(focus[2].unit, u"ぬ"_s); // uncertain, after the ranked ones; "1" is no kana
    // Weights fall from 3 for the first unit to 1 for the last.
    EXPECT_EQ(focus[0].weight, 3);
    EXPECT_EQ(focus[2].weight, 1);
    EXPECT_EQ(focus[0].usualShare, 0.02);
    EXPECT_EQ(focus[1].usualShare, 0); // not known
}

TEST(WordBank, ReadsRecordsAndSkipsCommentsAndBadLines)
{
    // Comment, blank and malformed lines are skipped, and both LF and CRLF line ends are read.
    const std::vector<WordRecord> records =
        parseWordBank(u"# comment\n歩く,あるく,aruku\r\n\nbad line\n走る,はしる,hasiru\n"_s);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].written, u"歩く"_s);
    EXPECT_EQ(records[0].reading, u"あるく"_s);
    EXPECT_EQ(records[1].romaji, u"hasiru"_s);
    // A file that cannot be read gives no value rather than an empty list.
    EXPECT_FALSE(readWordBank(u"/nonexistent/words.txt"_s).has_value());
}

} // namespace
