/*
 * Checks that the manual registration form reads what a person types from a result screen into the
 * same submission the game itself sends. formWith builds a complete form and overlays each case's
 * changes. ManualForm::read then gives either a submission or a problem text that names a field's
 * label. The read cases check the parsed values, and the problem cases check that nothing comes
 * back and that the right label is named. The last test builds both submissions from one evaluated
 * game state and compares them field by field.
 */
#include "casename.h"
#include "registration/manualform.h"
#include "registration/query.h"
#include "registration/verification.h"

#include "results/evaluation.h"
#include "results/rankingrequest.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Starts from a normal-course result as the screen would show it and overlays the changes; insert
// replaces a key already present, so a row's Password or Comment replaces the default, while an
// unknown key is simply added.
QHash<QString, QString> formWith(const std::vector<std::pair<const char *, const char *>> &changes)
{
    QHash<QString, QString> values{
        {QStringLiteral("Name"), QStringLiteral("sora")},      {QStringLiteral("Cource"), QStringLiteral("normal")},
        {QStringLiteral("AllType"), QStringLiteral("100")},    {QStringLiteral("TrueType"), QStringLiteral("96")},
        {QStringLiteral("DiffType"), QStringLiteral("4")},     {QStringLiteral("Parcent"), QStringLiteral("96")},
        {QStringLiteral("Speed"), QStringLiteral("5")},        {QStringLiteral("Time"), QStringLiteral("20")},
        {QStringLiteral("Point"), QStringLiteral("280")},      {QStringLiteral("Password"), QStringLiteral("WSESFUUP")},
        {QStringLiteral("Comment"), QStringLiteral("hello")},
    };
    for (const auto &[key, value] : changes)
        values.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return values;
}

// One row of the read table: the fields it overwrites and what each field of the resulting
// submission must then hold.
struct ReadCase
{
    const char *name;
    std::vector<std::pair<const char *, const char *>> changes;
    // What the submission then holds.
    qint32 allType;
    // Compared with EXPECT_EQ, so the parsed double must equal the literal exactly, e.g. 95.24
    // read from its full-width digits.
    double parcent;
    double speed;
    double time;
    double point;
    const char *password;
    const char *comment;
};

class ManualFormReadTest : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ManualFormReadTest, ReadsTheValuesAsTyped)
{
    const ReadCase &c = GetParam();
    // read gives either a submission or a problem text; the problem is printed when the assertion
    // fails, so a failing row shows why.
    const ManualForm::Read read = ManualForm::read(formWith(c.changes));
    ASSERT_TRUE(read.submission) << read.problem.toStdString();
    const Submission &s = *read.submission;
    EXPECT_EQ(s.allType, c.allType);
    EXPECT_EQ(s.parcent, c.parcent);
    EXPECT_EQ(s.speed, c.speed);
    EXPECT_EQ(s.time, c.time);
    EXPECT_EQ(s.point, c.point);
    EXPECT_EQ(s.password, QString::fromUtf8(c.password));
    EXPECT_EQ(s.comment, QString::fromUtf8(c.comment));
    // The form values carry no version or timeChk, yet every row expects 1.5.0 and 0 whatever it
    // changes.
    EXPECT_EQ(s.version, QStringLiteral("1.5.0"));
    EXPECT_EQ(s.timeChk, 0);
}

// Rows cover full-width digits, signs and decimal points; units written after the number; a check
// code with spaces and small or full-width letters that must read back trimmed and upper-case; and
// an empty comment that becomes a single space.
INSTANTIATE_TEST_SUITE_P(
    Table, ManualFormReadTest,
    testing::Values(ReadCase{"AsTheResultScreenWritesThem", {}, 100, 96, 5, 20, 280, "WSESFUUP", "hello"},
                    ReadCase{"FullWidthDigits",
                             {{"AllType", "１００"}, {"Parcent", "９５．２４"}, {"Point", "－３．５"}},
                             100, 95.24, 5, 20, -3.5, "WSESFUUP", "hello"},
                    ReadCase{"WithTheirUnits",
                             {{"AllType", "100打"}, {"Parcent", "96%"}, {"Speed", "5[打/sec]"}, {"Time", "20 [sec]"}},
                             100, 96, 5, 20, 280, "WSESFUUP", "hello"},
                    ReadCase{"CodeInSmallOrFullWidthLetters", {{"Password", " ｗsesfuuP "}}, 100, 96, 5, 20, 280,
                             "WSESFUUP", "hello"},
                    ReadCase{"EmptyCommentIsASpace", {{"Comment", ""}}, 100, 96, 5, 20, 280, "WSESFUUP", " "}),
    caseName);

struct ProblemCase
{
    const char *name;
    std::vector<std::pair<const char *, const char *>> changes;
    const char *field; // the label the problem names
};

class ManualFormProblemTest : public testing::TestWithParam<ProblemCase>
{
};

TEST_P(ManualFormProblemTest, NamesTheField)
{
    // Each row breaks one field; only the presence of the field's label in the problem text is
    // checked, not the wording around it.
    const ManualForm::Read read = ManualForm::read(formWith(GetParam().changes));
    EXPECT_FALSE(read.submission);
    EXPECT_TRUE(read.problem.contains(QString::fromUtf8(GetParam().field))) << read.problem.toStdString();
}

// Rows cover a nickname of spaces only, a word or a fraction where a whole key count is needed, a
// unit that belongs to another field, and nan or inf, which must be refused rather than read as
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, ManualFormProblemTest,
    testing::Values(ProblemCase{"NoNickname", {{"Name", "  "}}, "ニックネーム"},
                    ProblemCase{"WordForKeys", {{"AllType", "many"}}, "タイプ総数"},
                    ProblemCase{"DecimalWrongKeys", {{"DiffType", "4.5"}}, "誤打数"},
                    ProblemCase{"WrongUnit", {{"Parcent", "96打"}}, "正解率"},
                    ProblemCase{"NotANumber", {{"Speed", "nan"}}, "タイプ速度"},
                    ProblemCase{"Infinite", {{"Point", "inf"}}, "点数"},
                    ProblemCase{"NoCheckCode", {{"Password", ""}}, "パスワード"}),
    caseName);

// A result screen typed into the form and the game's own request for it are one and the
// same result, however long the screen stayed open before the request was built.
TEST(ManualFormAndGame, AgreeOnTheResultShown)
{
    Globals g;
    g.strUserName = QStringLiteral("sora");
    g.strCourse = QStringLiteral("normal");
    g.intAllType = 105;
    g.intDiffType = 5;
    g.lngTime = 6051;
    // evaluateCourse works out the shown result from the course, key counts and lngTime, including
    // strResult, the text the form is filled from below.
    evaluateCourse(g);
    g.lngTime += 1785; // the clock ran on behind the result screen
    g.strComment = QStringLiteral("hello");
    RankingRequest::prepareComment(g);
    // The address the game would request is put in the form in which it travels; everything after
    // the first '?' is the query the server parses.
    const QByteArray travelling = RankingRequest::transportForm(RankingRequest::address(g, true).value());
    const RegistrationQuery::Parsed game = RegistrationQuery::parse(travelling.mid(travelling.indexOf('?') + 1));
    ASSERT_TRUE(game.submission.has_value()) << game.error.toStdString();

    // The form, filled in from the lines of the result text as they read.
    QHash<QString, QString> values{{QStringLiteral("Name"), g.strUserName},
                                   {QStringLiteral("Cource"), g.strCourse},
                                   {QStringLiteral("Comment"), g.strComment},
                                   {QStringLiteral("HiScore"), QStringLiteral("1")}};
    // Each result line is split at the full-width colon: the part before it is matched against the
    // form's field labels, and everything after it becomes that field's value. Comment is skipped
    // because it was already set from strComment.
    for (const QString &line : g.strResult.split(QLatin1Char('\n'))) {
        const QString label = line.section(QStringLiteral("："), 0, 0);
        for (const ManualForm::Field &field : ManualForm::fields()) {
            if (field.label == label && field.key != QLatin1String("Comment"))
                values.insert(field.key, line.section(QStringLiteral("："), 1));
        }
    }
    const ManualForm::Read typed = ManualForm::read(values);
    ASSERT_TRUE(typed.submission.has_value()) << typed.problem.toStdString();

    const Submission &a = *game.submission;
    const Submission &b = *typed.submission;
    // Exact equality of the doubles: reading back the text the result screen shows must give the
    // very values the game sends.
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.point, b.point);
    EXPECT_EQ(a.parcent, b.parcent);
    EXPECT_EQ(a.password, b.password);
    EXPECT_EQ(std::tie(a.allType, a.trueType, a.diffType), std::tie(b.allType, b.trueType, b.diffType));
    // An empty string from verifySubmission means the check passed; both submissions must pass it.
    EXPECT_EQ(verifySubmission(a), QString());
    EXPECT_EQ(verifySubmission(b), QString());
}

} // namespace
