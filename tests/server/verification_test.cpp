#include "registration/verification.h"

#include "casename.h"
#include "gamerequest.h"
#include "registration/query.h"

#include "results/evaluation.h"
#include "results/numbertext.h"

#include <gtest/gtest.h>

namespace {

// The submission the server reads from the game's request for the course.
Submission submitted(const GameCourse &course)
{
    const RegistrationQuery::Parsed parsed =
        RegistrationQuery::parse(travellingQuery(gameState(course), course.newBest));
    EXPECT_TRUE(parsed.submission.has_value()) << parsed.error.toStdString();
    return parsed.submission.value_or(Submission{});
}

// A figure as it arrives: the game's number text of the float, read back.
double sent(float figure)
{
    return NumberText::single(figure).toDouble();
}

// --- The game's own registrations pass ---

struct GenuineCase
{
    const char *name;
    const char *course;
    qint16 allType;
    qint16 diffType;
    qint32 evaluatedAt;
    qint32 sentAt;
    bool newBest;
};

const GenuineCase kGenuine[] = {
    {"WorkedExample", "normal", 100, 4, 2000, 2000, true},
    // The clock ran on behind the result screen: the request still carries the 20 s shown.
    {"ClockRanOnBehindTheResult", "normal", 100, 4, 2000, 2650, false},
    {"CommentPromptHeldTheClockAMinute", "special", 100, 4, 2000, 8000, true},
    {"NoWrongKeys", "special", 100, 0, 2500, 2551, true},
    {"NegativePoints", "apply", 20, 5, 1000, 1062, false},
    {"CheckCodeWithPlus", "mania", 200, 28, 6000, 6000, false},
    {"TwoDecimalAccuracy", "file", 105, 5, 6000, 6051, false},
    {"SpeedRoundedHalfAway", "normal", 41, 1, 800, 853, false}, // 5.125 keys per second: 5.13
    {"FastCourse", "mania", 500, 0, 1700, 1760, true},
    {"NothingTyped", "normal", 0, 0, 0, 50, false},
    {"DoneBeforeTheFirstTick", "normal", 10, 0, 0, 50, false},
    {"ThirdsOfAPercent", "apply", 3, 1, 120, 170, false},
};

class Genuine : public testing::TestWithParam<GenuineCase>
{
};

TEST_P(Genuine, Passes)
{
    const GenuineCase &c = GetParam();
    GameCourse course;
    course.course = QString::fromLatin1(c.course);
    course.allType = c.allType;
    course.diffType = c.diffType;
    course.evaluatedAt = c.evaluatedAt;
    course.sentAt = c.sentAt;
    course.newBest = c.newBest;
    EXPECT_EQ(verifySubmission(submitted(course)), QString());
}

INSTANTIATE_TEST_SUITE_P(GameRequests, Genuine, testing::ValuesIn(kGenuine), caseName);

// --- Forgeries fail, with the right check named ---

struct ForgeryCase
{
    const char *name;
    void (*forge)(Submission &s); // changes the worked example, evaluated and sent at 20 s
    const QString &check;
};

using namespace SubmissionCheck;

const ForgeryCase kForgeries[] = {
    {"ForgedPassword", [](Submission &s) { s.password = QStringLiteral("WSESFUUQ"); }, kCheckCode},
    {"PasswordInLowerCase", [](Submission &s) { s.password = s.password.toLower(); }, kCheckCode},
    // A request built from a clock run on to 26.5 s with the figures evaluated at 20 s,
    // and a check code of 26.5 s: the speed is not the one of the time sent.
    {"FiguresOfAnEarlierClock",
     [](Submission &s) {
         s.time = 26.5;
         s.password = checkCode({100, 4, 2650}, evaluate({100, 4, 2000}).figures).value();
     },
     kSpeed},
    {"TimeChangedAlone", [](Submission &s) { s.time = 20.2; }, kSpeed},
    {"PointsWithoutACheckCode",
     [](Submission &s) {
         // 32767 keys in one second: points far beyond what a check code can hold.
         const CourseFigures f = evaluate({32767, 0, 100}).figures;
         s.allType = s.trueType = 32767;
         s.diffType = 0;
         s.time = 1;
         s.parcent = sent(f.sngParcent);
         s.speed = sent(f.sngSpeed);
         s.point = sent(f.sngPoint);
     },
     kCheckCode},
    {"WrongTrueType", [](Submission &s) { s.trueType = 97; }, kCounts},
    {"AllTypeOutOfRange",
     [](Submission &s) {
         s.allType = 32768;
         s.trueType = 32764;
     },
     kCounts},
    {"NegativeDiffType",
     [](Submission &s) {
         s.diffType = -1;
         s.trueType = 101;
     },
     kCounts},
    {"MoreWrongKeysThanKeys",
     [](Submission &s) {
         s.diffType = 101;
         s.trueType = -1;
     },
     kCounts},
    {"NegativeTimeChk", [](Submission &s) { s.timeChk = -1; }, kCounts},
    {"TimeChkOutOfRange", [](Submission &s) { s.timeChk = 32768; }, kCounts},
    {"ZeroTimeWithAPositiveSpeed", [](Submission &s) { s.time = 0; }, kSpeed},
    {"NegativeTime", [](Submission &s) { s.time = -20; }, kTime},
    {"TimeBetweenHundredths", [](Submission &s) { s.time = 20.005; }, kTime},
    {"ParcentUpByAHundredth", [](Submission &s) { s.parcent = 96.01; }, kAccuracy},
    {"ParcentDownByAHundredth", [](Submission &s) { s.parcent = 95.99; }, kAccuracy},
    {"SpeedBelowWhatTheTimeGives",
     [](Submission &s) {
         s.speed = 4.99;
         s.point = sent(56.0f * 4.99f);
     },
     kSpeed},
    {"SpeedNoClockReadingGives",
     [](Submission &s) {
         // 100 keys give 100 keys per second at 1.00 s and 99.01 at 1.01 s, nothing between.
         s.diffType = 0;
         s.trueType = 100;
         s.parcent = 100;
         s.time = 1.01;
         s.speed = 99.5;
         s.point = sent(100.0f * 99.5f);
     },
     kSpeed},
    {"SpeedWithThreeDecimals",
     [](Submission &s) {
         s.speed = 5.001;
         s.point = sent(56.0f * 5.001f);
     },
     kSpeed},
    {"NegativeSpeed",
     [](Submission &s) {
         s.speed = -5;
         s.point = -280;
     },
     kSpeed},
    // 100 keys give 5.01 keys per second at 19.96 s, but the time sent is 20 s.
    {"SpeedOfAnEarlierClock",
     [](Submission &s) {
         s.speed = 5.01;
         s.point = sent(56.0f * 5.01f);
     },
     kSpeed},
    {"SpeedRaisedAlone", [](Submission &s) { s.speed = 6; }, kSpeed},
    {"PointUpByOne", [](Submission &s) { s.point = 281; }, kPoints},
    {"PointWithoutWrongKeyPenalty", [](Submission &s) { s.point = 96 * 5; }, kPoints},
    {"NewBestOnOwnFile",
     [](Submission &s) {
         s.course = QStringLiteral("file");
         s.hiScore = true;
     },
     kNewBest},
    {"CourseWithCapital", [](Submission &s) { s.course = QStringLiteral("Normal"); }, kCourse},
    {"UnknownCourse", [](Submission &s) { s.course = QStringLiteral("expert"); }, kCourse},
    {"TwoPartVersion", [](Submission &s) { s.version = QStringLiteral("1.5"); }, kVersion},
    {"FourPartVersion", [](Submission &s) { s.version = QStringLiteral("1.5.0.0"); }, kVersion},
    {"SignedVersion", [](Submission &s) { s.version = QStringLiteral("1.-5.0"); }, kVersion},
    {"VersionWithLeadingZero", [](Submission &s) { s.version = QStringLiteral("1.05.0"); }, kVersion},
    {"VersionWithLetters", [](Submission &s) { s.version = QStringLiteral("1.5.0b"); }, kVersion},
};

class Forgeries : public testing::TestWithParam<ForgeryCase>
{
};

TEST_P(Forgeries, FailTheirCheck)
{
    Submission s = submitted(GameCourse{});
    ASSERT_EQ(verifySubmission(s), QString());
    GetParam().forge(s);
    EXPECT_EQ(verifySubmission(s), GetParam().check);
}

INSTANTIATE_TEST_SUITE_P(Table, Forgeries, testing::ValuesIn(kForgeries), caseName);

} // namespace
