#include "history/practicecourse.h"
#include "common/gamefiles.h"
#include "input/kanaunits.h"
#include "input/romajimatcher.h"
#include "play/questionfile.h"
#include "play/respelling.h"
#include "runbuilder.h"
#include "tempfolder.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace History;
using namespace Qt::StringLiterals;

namespace {

const QString kWordBank = QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/words.txt");

// Occurrences of each focus unit per kana unit of the records' romaji.
std::vector<double> focusShare(std::span<const WordRecord> records, std::span<const PracticeFocus> focus)
{
    std::vector<double> counts(focus.size(), 0);
    double units = 0;
    for (const WordRecord &record : records) {
        for (const KanaUnit &unit : splitKanaUnits(record.romaji, record.written)) {
            ++units;
            for (std::size_t f = 0; f < focus.size(); ++f)
                if (unit.name == focus[f].unit)
                    ++counts[f];
        }
    }
    for (double &count : counts)
        count /= units;
    return counts;
}

class PracticeCourseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto bank = readWordBank(kWordBank);
        ASSERT_TRUE(bank.has_value());
        m_bank = *bank;
    }

    std::vector<WordRecord> m_bank;
    const std::vector<PracticeFocus> m_focus{
        {u"つ"_s, 6}, {u"ぬ"_s, 5}, {u"ちゃ"_s, 4}, {u"ふ"_s, 3}, {u"ぢ"_s, 2}, {u"ゆ"_s, 1},
    };
};

TEST_F(PracticeCourseTest, TwentyFiveDistinctRecordsOfMixedLengths)
{
    ASSERT_GT(m_bank.size(), 1500u);
    const PracticeCourse course = composePracticeCourse(m_bank, m_focus, 7);
    ASSERT_EQ(course.records.size(), std::size_t(kPracticeRecords));
    QSet<QString> seen;
    int shortOnes = 0, mediumOnes = 0, longOnes = 0;
    for (const WordRecord &record : course.records) {
        EXPECT_FALSE(seen.contains(record.romaji)) << record.romaji.toStdString();
        seen.insert(record.romaji);
        const qsizetype letters = record.romaji.size();
        (letters <= 6 ? shortOnes : letters <= 11 ? mediumOnes : longOnes)++;
    }
    EXPECT_GE(shortOnes, 8);
    EXPECT_GE(mediumOnes, 8);
    EXPECT_GE(longOnes, 8);
}

TEST_F(PracticeCourseTest, HoldsTheFocusUnitsFarMoreOftenThanTheBank)
{
    const PracticeCourse course = composePracticeCourse(m_bank, m_focus, 7);
    const std::vector<double> inCourse = focusShare(course.records, m_focus);
    const std::vector<double> inBank = focusShare(m_bank, m_focus);
    for (std::size_t f = 0; f < m_focus.size(); ++f)
        EXPECT_GE(inCourse[f], 3 * inBank[f]) << m_focus[f].unit.toStdString();
}

TEST_F(PracticeCourseTest, SameSeedSameCourseOtherSeedAnother)
{
    const QByteArray first = practiceCourseText(composePracticeCourse(m_bank, m_focus, 11));
    EXPECT_EQ(practiceCourseText(composePracticeCourse(m_bank, m_focus, 11)), first);
    EXPECT_NE(practiceCourseText(composePracticeCourse(m_bank, m_focus, 12)), first);
}

TEST_F(PracticeCourseTest, WithoutFocusStillAFullCourse)
{
    const PracticeCourse course = composePracticeCourse(m_bank, {}, 3);
    EXPECT_EQ(course.records.size(), std::size_t(kPracticeRecords));
}

// The file written where the game keeps the practice course loads as a course, and every
// guide, respelled as each spelling choice would show it, types through key by key.
TEST_F(PracticeCourseTest, WrittenFileLoadsAndEveryGuideTypesThrough)
{
    TempFolder folder;
    const GameFiles files(folder.path());
    const PracticeCourse course = composePracticeCourse(m_bank, m_focus, 5);
    ASSERT_TRUE(writePracticeCourse(course, files.practiceCourse()));
    EXPECT_TRUE(folder.read(u"data/practice.txt"_s).endsWith("\r\n\xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A,owari\r\n"));

    QuestionList list;
    const LoadResult loaded = FileLoad(list, files.practiceCourse());
    ASSERT_TRUE(loaded.ok()) << loaded.message.toStdString();
    ASSERT_EQ(list.intQuestionCount, kPracticeRecords + 1);
    EXPECT_EQ(list.strQuestion[kPracticeRecords][0], kEndMarker);
    EXPECT_TRUE(checkQuestionFile(files.practiceCourse()).ok());

    for (const qint16 choice : {0, 1, 2}) {
        ::SpellingChoices choices{choice, choice, choice, choice, choice, choice, choice, choice};
        for (int row = 0; row < kPracticeRecords; ++row) {
            EXPECT_EQ(list.strQuestion[row][0], course.records[std::size_t(row)].written);
            const QString guide = respellGuide(list.strQuestion[row][1], choices);
            qint16 allType = 0;
            RomajiMatcher matcher(allType);
            matcher.loadSentence(guide);
            for (const QChar key : guide)
                EXPECT_EQ(matcher.judgeKey(qint16(key.unicode())).verdict, RomajiMatcher::Verdict::Accepted)
                    << guide.toStdString();
            EXPECT_EQ(matcher.typed(), matcher.guide()) << guide.toStdString();
        }
    }
}

TEST(PracticeFocusTest, RankedKanaFirstThenUncertainWithFallingWeights)
{
    RunBuilder builder;
    builder.sentence(100)
        .repeat(12, u"つ"_s, u"tu"_s, 100, {{1, u'y'}})
        .repeat(12, u"か"_s, u"ka"_s, 100)
        .repeat(12, u"1"_s, u"1"_s, 100, {{0, u'2'}})
        .repeat(3, u"ぬ"_s, u"nu"_s, 100, {{0, u'm'}});
    const std::vector runs{builder.build()};
    const Analysis analysis = analyse(runs);
    const std::vector<PracticeFocus> focus = practiceFocus(analysis, 3);
    ASSERT_EQ(focus.size(), 3u);
    EXPECT_EQ(focus[0].unit, u"つ"_s);
    EXPECT_EQ(focus[1].unit, u"か"_s);
    EXPECT_EQ(focus[2].unit, u"ぬ"_s); // uncertain, after the ranked ones; "1" is no kana
    EXPECT_EQ(focus[0].weight, 3);
    EXPECT_EQ(focus[2].weight, 1);
}

TEST(WordBank, ReadsRecordsAndSkipsCommentsAndBadLines)
{
    const std::vector<WordRecord> records =
        parseWordBank(u"# comment\n歩く,あるく,aruku\r\n\nbad line\n走る,はしる,hasiru\n"_s);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].written, u"歩く"_s);
    EXPECT_EQ(records[0].reading, u"あるく"_s);
    EXPECT_EQ(records[1].romaji, u"hasiru"_s);
    EXPECT_FALSE(readWordBank(u"/nonexistent/words.txt"_s).has_value());
}

} // namespace
