/*
 * Checks updatePersonalBest, which compares the course's points with the stored best for that
 * course in Globals and, on a strictly higher result, stores the points rounded half to even and
 * writes them to the settings file at strIniPath. The return value tells whether there was a new
 * best; when there was none, the settings file must not be created. Each parameterised case gets a
 * fresh QTemporaryDir from its own fixture, so the file starts absent.
 */
#include "results/personalbest.h"
#include "casename.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct BestCase
{
    const char *name;
    const char *course;
    qint32 best;
    float points;
    bool newBest;
    qint32 stored; // the best afterwards
};

class PersonalBest : public testing::TestWithParam<BestCase>
{
protected:
    // Created for each test, so no case sees another's settings file.
    QTemporaryDir dir;
};

TEST_P(PersonalBest, StrictlyHigherPointsAreStoredRoundedHalfToEven)
{
    const BestCase &c = GetParam();
    Globals g;
    g.strIniPath = dir.filePath(QStringLiteral("setting.ini"));
    g.strCourse = QString::fromLatin1(c.course);
    g.lngNormalHiScore = c.best;
    g.sngPoint = c.points;

    EXPECT_EQ(updatePersonalBest(g), c.newBest);
    EXPECT_EQ(g.lngNormalHiScore, c.stored);

    QFile file(g.strIniPath);
    if (c.newBest) {
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file holds only the [Setting] section with the one key, with CRLF line ends.
        EXPECT_EQ(file.readAll(), "[Setting]\r\nNormalHiScore=" + QByteArray::number(c.stored) + "\r\n");
    } else {
        EXPECT_FALSE(file.exists());
    }
}

// 100.4 beats 100 but rounds back to 100, so a new best is reported though the stored value stays;
// negative points can beat a negative best; the "file" course keeps no best, and "Normal" with a
// capital is not "normal".
INSTANTIATE_TEST_SUITE_P(
    Results, PersonalBest,
    testing::Values(BestCase{"FirstPositiveResult", "normal", 0, 280.0f, true, 280},
                    BestCase{"EqualPointsAreNoNewBest", "normal", 280, 280.0f, false, 280},
                    BestCase{"JustAboveIsANewBestThatStoresTheSame", "normal", 100, 100.4f, true, 100},
                    BestCase{"HalfGoesToEvenDown", "normal", 0, 100.5f, true, 100},
                    BestCase{"HalfGoesToEvenUp", "normal", 0, 101.5f, true, 102},
                    BestCase{"NegativePointsUnderABestOfZero", "normal", 0, -70.0f, false, 0},
                    BestCase{"NegativeAboveANegativeBest", "normal", -100, -70.0f, true, -70},
                    BestCase{"OwnFileHasNoBest", "file", 0, 500.0f, false, 0},
                    BestCase{"CourseNamesAreExact", "Normal", 0, 500.0f, false, 0}),
    caseName);

TEST(PersonalBestFile, OtherCoursesUseTheirOwnKey)
{
    QTemporaryDir dir;
    Globals g;
    g.strIniPath = dir.filePath(QStringLiteral("setting.ini"));
    g.strCourse = QStringLiteral("mania");
    g.sngPoint = 1234.0f;
    // Each course has its own best field and settings key; "mania" leaves the normal best
    // untouched.
    ASSERT_TRUE(updatePersonalBest(g));
    EXPECT_EQ(g.lngManiaHiScore, 1234);
    EXPECT_EQ(g.lngNormalHiScore, 0);
    QFile file(g.strIniPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[Setting]\r\nManiaHiScore=1234\r\n"));
}

// A settings file that cannot be written keeps the new best in memory.
TEST(PersonalBestFile, UnwritableFileKeepsTheBestInMemory)
{
    QTemporaryDir dir;
    Globals g;
    g.strIniPath = dir.filePath(QStringLiteral("missing-folder/setting.ini"));
    g.strCourse = QStringLiteral("apply");
    g.sngPoint = 55.0f;
    // The missing folder is not created; the failed write changes neither the return value nor the
    // best in memory.
    EXPECT_TRUE(updatePersonalBest(g));
    EXPECT_EQ(g.lngApplyHiScore, 55);
    EXPECT_FALSE(QFile::exists(g.strIniPath));
}

} // namespace
