#include "input/kanaunits.h"
#include "input/romajimatcher.h"
#include "integrity/filecheck.h"
#include "play/questionfile.h"
#include "play/respelling.h"
#include "casename.h"
#include "spellingchoices.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

const GameFiles kFiles{QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/..")};

// A built-in course, or a file of the practice library (played as course "file"), named
// for the test by its place in the library.
struct Course
{
    std::string name;
    QString practiceFile;

    bool isPractice() const { return !practiceFile.isEmpty(); }
};

std::vector<Course> practiceLibrary()
{
    std::vector<Course> files;
    const QDir folder(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/practice"));
    const QStringList names = folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        files.push_back(Course{"practice" + std::to_string(files.size() + 1), folder.filePath(name)});
    return files;
}

class ShippedCourse : public testing::TestWithParam<Course>
{
protected:
    void SetUp() override
    {
        const Course &course = GetParam();
        g.strCourse = course.isPractice() ? QStringLiteral("file") : QString::fromStdString(course.name);
        const LoadResult result =
            FileLoad(list, course.isPractice() ? course.practiceFile : kFiles.builtInCourse(g.strCourse));
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        ASSERT_EQ(list.strQuestion[list.intQuestionCount - 1][0], kEndMarker);
        sentences = list.intQuestionCount - 1;
        fileRomaji.clear();
        for (int row = 0; row < sentences; ++row)
            fileRomaji.append(list.strQuestion[row][1]);
    }

    // Plays every sentence with DataLoad as the course does and types the keys that
    // keysFor gives for it; returns the keys that were not accepted.
    int playThrough(const std::function<QString(int row)> &keysFor, bool imeSpellings = false,
                    bool refusalsFail = true)
    {
        int notAccepted = 0;
        RomajiMatcher matcher(g.intAllType);
        matcher.setImeSpellings(imeSpellings);
        for (list.intQuestion = 0; list.intQuestion < sentences; ++list.intQuestion) {
            list.strQuestion[list.intQuestion][1] = fileRomaji.at(list.intQuestion);
            matcher.clearTyped();
            const std::optional<QString> sentence = DataLoad(list, respellingFor(g), matcher);
            EXPECT_TRUE(sentence.has_value());
            const QString keys = keysFor(list.intQuestion);
            for (const QChar key : keys) {
                if (matcher.judgeKey(qint16(key.unicode())).verdict != RomajiMatcher::Verdict::Accepted) {
                    if (!refusalsFail) {
                        ++notAccepted;
                        break;
                    }
                    ADD_FAILURE() << "row " << list.intQuestion << " key '" << key.toLatin1() << "' in "
                                  << keys.toStdString() << ", guide " << matcher.guide().toStdString();
                    ++notAccepted;
                    break;
                }
            }
            if (refusalsFail) {
                EXPECT_EQ(matcher.typed(), matcher.guide()) << "row " << list.intQuestion;
            }
        }
        return notAccepted;
    }

    Globals g;
    QuestionList list;
    int sentences = 0;
    QStringList fileRomaji;
};

TEST_P(ShippedCourse, PassesTheMenusCheck)
{
    // The library is played as the player's own file: the menu's check of such a file.
    if (GetParam().isPractice())
        EXPECT_TRUE(checkQuestionFile(GetParam().practiceFile).ok());
    else
        EXPECT_TRUE(FileCheck(kFiles, g.strCourse).passed);
}

TEST_P(ShippedCourse, HoldsEnoughTypeableSentences)
{
    EXPECT_GE(sentences, GetParam().isPractice() ? 10 : 25);
    EXPECT_LE(sentences, GetParam().isPractice() ? 512 : 40);
    for (int row = 0; row < sentences; ++row) {
        EXPECT_FALSE(list.strQuestion[row][0].isEmpty()) << "row " << row;
        const QString &romaji = fileRomaji.at(row);
        EXPECT_FALSE(romaji.isEmpty()) << "row " << row;
        for (const QChar c : romaji)
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << "row " << row << ": not on a keyboard";
    }
}

// With the respelling off, the guide is the file's romaji, typed as it stands.
TEST_P(ShippedCourse, TypesThroughAsWritten)
{
    g.intInputView = 0;
    EXPECT_EQ(playThrough([this](int row) { return fileRomaji.at(row); }), 0);
}

// With the respelling on, the guide shows the player's spellings, and a player who
// keeps typing the file's spelling is still accepted: the guide follows them back.
TEST_P(ShippedCourse, FileSpellingIsAcceptedUnderEveryRespelling)
{
    g.intInputView = 1;
    const std::function<void(Globals &)> choices[] = {
        [](Globals &) {},
        [](Globals &x) {
            x.intZi = x.intTi = x.intTu = x.intSi = x.intFu = x.intLa = x.intSya = 1;
            x.intZya = x.intTya = 2;
        },
        [](Globals &x) { x.intTi = x.intSi = 1; },
    };
    for (const auto &choose : choices) {
        Globals fresh;
        fresh.strCourse = g.strCourse;
        fresh.intInputView = 1;
        choose(fresh);
        g = fresh;
        EXPECT_EQ(playThrough([this](int row) { return fileRomaji.at(row); }), 0);
    }
}

// The file's romaji as a player used to an input method types it: nn for every ん,
// xtu for every っ, thi and che.
QString inputMethodKeys(const QString &romaji, const QString &sentence)
{
    QString keys;
    for (const KanaUnit &unit : splitKanaUnits(romaji, sentence)) {
        if (unit.name == u"ん")
            keys += QStringLiteral("nn");
        else if (unit.name == u"っ")
            keys += QStringLiteral("xtu");
        else if (unit.name == u"てぃ")
            keys += QStringLiteral("thi");
        else if (unit.name == u"ちぇ")
            keys += QStringLiteral("che");
        else
            keys += unit.spelling;
    }
    return keys;
}

// With the input method's spellings on, the file's own spelling is typed as it stands,
// and so are nn, xtu, thi and che wherever the kana stand; with them off, those keys
// miss wherever the file spells the kana otherwise.
TEST_P(ShippedCourse, InputMethodSpellingsTypeEveryGuide)
{
    for (const qint16 inputView : {0, 1}) {
        g.intInputView = inputView;
        EXPECT_EQ(playThrough([this](int row) { return fileRomaji.at(row); }, true), 0);
        EXPECT_EQ(playThrough([this](int row) { return inputMethodKeys(fileRomaji.at(row), list.strQuestion[row][0]); },
                              true),
                  0);
    }

    // The library's early kana rows hold none of the kana that these keys spell otherwise.
    if (GetParam().isPractice())
        return;
    g.intInputView = 0;
    int differing = 0;
    for (int row = 0; row < sentences; ++row)
        if (inputMethodKeys(fileRomaji.at(row), list.strQuestion[row][0]) != fileRomaji.at(row))
            ++differing;
    EXPECT_GT(differing, 0);
    const int refusedRows = playThrough(
        [this](int row) { return inputMethodKeys(fileRomaji.at(row), list.strQuestion[row][0]); }, false, false);
    EXPECT_EQ(refusedRows, differing);
}

// With "jya" and "cha" chosen, "zya" and "tya" cannot be typed over them; the player
// follows the guide, which must stay typeable.
TEST_P(ShippedCourse, RespelledGuideIsTypeable)
{
    g.intInputView = 1;
    g.intZi = g.intTi = g.intTu = g.intSi = g.intFu = g.intLa = g.intZya = g.intTya = g.intSya = 1;
    EXPECT_EQ(playThrough([&](int row) {
                  const std::optional<SpellingChoices> choices = respellingFor(g);
                  return choices ? respellGuide(fileRomaji.at(row), *choices) : fileRomaji.at(row);
              }),
              0);
}

// The rewrite replaces letters without knowing where a kana begins. On the built-in
// courses it must only ever trade one spelling of a kana for another: under every
// combination of choices each guide still reads as the same kana, and the ASCII text of
// its sentence is still typed as it stands.
TEST_P(ShippedCourse, EveryRespellingKeepsTheKanaOfEveryGuide)
{
    g.intInputView = 1;
    if (!respellingFor(g))
        GTEST_SKIP() << "this course's guides are shown as the file spells them";
    const std::vector<SpellingChoices> combinations = everySpellingChoice();
    ASSERT_EQ(combinations.size(), 2u * 2 * 2 * 2 * 2 * 2 * 3 * 3 * 2);
    for (int row = 0; row < sentences; ++row) {
        const QString &sentence = list.strQuestion[row][0];
        const QString reading = kanaReading(fileRomaji.at(row), sentence);
        for (const SpellingChoices &c : combinations) {
            const QString respelled = respellGuide(fileRomaji.at(row), c);
            if (kanaReading(respelled, sentence) != reading) {
                ADD_FAILURE() << "row " << row << ": " << fileRomaji.at(row).toStdString() << " reads "
                              << reading.toStdString() << ", respelled " << respelled.toStdString() << " reads "
                              << kanaReading(respelled, sentence).toStdString();
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Data, ShippedCourse,
                         testing::Values(Course{"normal", {}}, Course{"special", {}}, Course{"apply", {}}, Course{"mania", {}}),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Practice, ShippedCourse, testing::ValuesIn(practiceLibrary()), caseName);

// Each spelling choice of the settings has guides to act on in the courses the game
// respells: turning any one of them from its first value to another changes the guide of
// at least three sentences.
TEST(ShippedCourses, EverySpellingChoiceActsOnTheRespelledCourses)
{
    QStringList guides;
    for (const char *course : {"normal", "special", "apply"}) {
        QuestionList list;
        ASSERT_TRUE(FileLoad(list, kFiles.builtInCourse(QString::fromLatin1(course))).ok());
        for (int row = 0; row < list.intQuestionCount - 1; ++row)
            guides.append(list.strQuestion[row][1]);
    }
    const struct
    {
        const char *name;
        qint16 SpellingChoices::*choice;
        qint16 values;
    } choices[] = {
        {"zi", &SpellingChoices::intZi, 2},   {"ti", &SpellingChoices::intTi, 2},
        {"tu", &SpellingChoices::intTu, 2},   {"si", &SpellingChoices::intSi, 2},
        {"fu", &SpellingChoices::intFu, 2},   {"la", &SpellingChoices::intLa, 2},
        {"zya", &SpellingChoices::intZya, 3}, {"tya", &SpellingChoices::intTya, 3},
        {"sya", &SpellingChoices::intSya, 2},
    };
    const SpellingChoices first;
    for (const auto &choice : choices) {
        for (qint16 value = 1; value < choice.values; ++value) {
            SpellingChoices other;
            other.*choice.choice = value;
            int changed = 0;
            for (const QString &guide : guides)
                changed += respellGuide(guide, first) != respellGuide(guide, other) ? 1 : 0;
            EXPECT_GE(changed, 3) << choice.name << " = " << value;
        }
    }
}

// The computer-terms course cannot be cleared without Shift and Space.
TEST(ShippedCourses, ManiaNeedsShiftAndSpace)
{
    QuestionList list;
    ASSERT_TRUE(FileLoad(list, kFiles.builtInCourse(QStringLiteral("mania"))).ok());
    bool upperCase = false;
    bool space = false;
    for (int row = 0; row < list.intQuestionCount - 1; ++row) {
        for (const QChar c : list.strQuestion[row][1]) {
            upperCase = upperCase || (c >= u'A' && c <= u'Z');
            space = space || c == u' ';
        }
    }
    EXPECT_TRUE(upperCase);
    EXPECT_TRUE(space);
}

} // namespace
