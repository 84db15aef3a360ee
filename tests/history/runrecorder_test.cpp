/*
 * Drives a CourseRun with a fake millisecond clock and a fixed time of day, and checks the
 * RunRecord that takeRecord returns. The parameterised cases feed keys and sentence-check ticks
 * from a table, then compare every KeyRecord: sentence, position, expected and typed key, outcome,
 * unit, spelling and delay. The second fixture plays a file course with its own settings. It
 * checks the course details, the evaluation figures copied from Globals, and the moments when no
 * record is kept at all.
 */
#include "common/shiftjis.h"
#include "integrity/crc32.h"
#include "play/courserun.h"

#include "casename.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

using namespace History;

namespace {

constexpr char kEscapeStep = '\x1b'; // leave the course here
constexpr char kCheckStep = '\0';    // a tick of the sentence check instead of a key

// One step of the player: so many milliseconds after the last step, a key (or a tick
// of the sentence check, or leaving).
struct Step
{
    // Added to the fake clock before the key is given, so a key's delay is the sum of its own
    // afterMs and those of any ticks since the last key.
    int afterMs;
    char key;
};

struct ExpectedKey
{
    // -1 for a key pressed before the first sentence, as in KeyBeforeGo.
    qint16 sentence;
    // 1-based place in the sentence's guide, or 0 when there is no sentence yet.
    qint16 position;
    char16_t expected; // 0: none
    char16_t typed;
    KeyOutcome outcome;
    // Empty strings before the first sentence.
    const char *unit;
    const char *spelling;
    qint32 delayMs;
};

struct RecorderCase
{
    const char *name;
    const char *course;          // the question file, UTF-8 here
    std::vector<Step> countDown; // after Start, before "GO!!" (which comes 2 s after Start)
    std::vector<Step> play;      // from "GO!!"
    bool completed;
    // Each sentence's guide as it was typed, so a rewritten spelling such as shi for si shows
    // here.
    std::vector<const char *> guides;
    std::vector<ExpectedKey> keys;
};

class CourseRecorder : public testing::TestWithParam<RecorderCase>
{
protected:
    void SetUp() override
    {
        g.strCourse = QStringLiteral("normal");
        // value() assumes every character of the course can be written in Shift JIS.
        folder.write(QStringLiteral("data/normal.txt"),
                     ShiftJis::encode(QString::fromUtf8(GetParam().course)).value());
        // The clock reads nowMs, so play() and direct assignments to nowMs are the only way time
        // passes for the run.
        run = std::make_unique<CourseRun>(g, GameFiles(folder.path()), [this] { return nowMs; },
                                          [] { return QTime(12, 0, 0); });
    }

    // Plays the steps; false when the course was left.
    bool play(const std::vector<Step> &steps)
    {
        for (const Step &step : steps) {
            nowMs += step.afterMs;
            // Leaving sends nothing to the run; the test then takes the record while the stage is
            // not Finished.
            if (step.key == kEscapeStep)
                return false;
            if (step.key == kCheckStep)
                run->sentenceCheck();
            else
                run->key(qint16(step.key));
        }
        return true;
    }

    TempFolder folder;
    Globals g;
    qint64 nowMs = 10000;
    std::unique_ptr<CourseRun> run;
};

TEST_P(CourseRecorder, KeysHaveTheirUnitsOutcomesAndDelays)
{
    const RecorderCase &c = GetParam();
    const qint64 startMs = nowMs;
    run->start();
    // The return is ignored because a count-down never leaves. Its steps must stay under the 2000
    // ms jump that follows, or the clock would move back.
    play(c.countDown);
    // Without a jump in time, the first tick is only Ready.
    ASSERT_EQ(run->countDownTick().kind, CourseRun::CountDownStep::Kind::Ready);
    nowMs = startMs + 2000;
    ASSERT_EQ(run->countDownTick().kind, CourseRun::CountDownStep::Kind::Go);
    // The first key's delay is measured from Go, when the first sentence appears.
    play(c.play);
    EXPECT_EQ(run->stage() == CourseRun::Stage::Finished, c.completed);

    const std::optional<RunRecord> record = run->takeRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->completed, c.completed);
    std::vector<QString> guides;
    for (const char *guide : c.guides)
        guides.push_back(QString::fromUtf8(guide));
    EXPECT_EQ(record->guides, guides);
    // Asserted, not expected, so that the loop below never indexes past the end of either list.
    ASSERT_EQ(record->keys.size(), c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "key " << i);
        const KeyRecord &got = record->keys[i];
        const ExpectedKey &want = c.keys[i];
        EXPECT_EQ(got.sentence, want.sentence);
        EXPECT_EQ(got.position, want.position);
        EXPECT_EQ(got.expected, QChar(want.expected));
        EXPECT_EQ(got.typed, QChar(want.typed));
        EXPECT_EQ(got.outcome, want.outcome);
        EXPECT_EQ(got.unit, QString::fromUtf8(want.unit));
        EXPECT_EQ(got.spelling, QString::fromUtf8(want.spelling));
        EXPECT_EQ(got.delayMs, want.delayMs);
    }
    // Every recorded key, including refused, missed and count-down keys, is counted as a stroke in
    // intAllType.
    EXPECT_EQ(record->allType, g.intAllType);
    EXPECT_EQ(qsizetype(record->allType), qsizetype(record->keys.size()));
}

using O = KeyOutcome;

// Traced through RefusedAndMiss: x comes 250 ms after Go and is Refused at position 1. The correct
// t comes 100 ms later. The q waits 400 ms from the i that ended the first sentence and is a Miss,
// because no spelling of か begins with q. In EmptySentencePassedByTheCheck, the empty sentence
// leaves no keys and its guide is empty. The k is then timed 350 ms from the tick, not from Go.
INSTANTIATE_TEST_SUITE_P(
    Recorder, CourseRecorder,
    testing::Values(
        RecorderCase{"ShiTypedForSi",
                     "詩,si\r\n終わり,owari\r\n",
                     {},
                     {{300, 's'}, {200, 'h'}, {100, 'i'}},
                     true,
                     {"shi"},
                     {{0, 1, u's', u's', O::Direct, "し", "shi", 300},
                      {0, 2, u'i', u'h', O::Alternative, "し", "shi", 200},
                      {0, 3, u'i', u'i', O::Direct, "し", "shi", 100}}},
        // A refused key where another spelling could begin, a miss where none can;
        // the next sentence's first key counts from the key that brought it up.
        RecorderCase{"RefusedAndMiss",
                     "地,ti\r\n蚊,ka\r\n終わり,owari\r\n",
                     {},
                     {{250, 'x'}, {100, 't'}, {100, 'i'}, {400, 'q'}, {50, 'k'}, {60, 'a'}},
                     true,
                     {"ti", "ka"},
                     {{0, 1, u't', u'x', O::Refused, "ち", "ti", 250},
                      {0, 1, u't', u't', O::Direct, "ち", "ti", 100},
                      {0, 2, u'i', u'i', O::Direct, "ち", "ti", 100},
                      {1, 1, u'k', u'q', O::Miss, "か", "ka", 400},
                      {1, 1, u'k', u'k', O::Direct, "か", "ka", 50},
                      {1, 2, u'a', u'a', O::Direct, "か", "ka", 60}}},
        // A key during the count-down counts from Start; the first key after "GO!!"
        // from the moment the sentence appeared, not from that key.
        RecorderCase{"KeyBeforeGo",
                     "蚊,ka\r\n終わり,owari\r\n",
                     {{400, 'k'}},
                     {{700, 'k'}, {100, 'a'}},
                     true,
                     {"ka"},
                     {{-1, 0, 0, u'k', O::BeforeFirstSentence, "", "", 400},
                      {0, 1, u'k', u'k', O::Direct, "か", "ka", 700},
                      {0, 2, u'a', u'a', O::Direct, "か", "ka", 100}}},
        // Left with Escape inside the second sentence after a rewrite: its guide as
        // far as it was typed holds the units.
        RecorderCase{"EscapeMidSentence",
                     "詩,si\r\n月,tuki\r\n終わり,owari\r\n",
                     {},
                     {{200, 's'}, {150, 'i'}, {500, 't'}, {120, 's'}, {3000, kEscapeStep}},
                     false,
                     {"si", "tsuki"},
                     {{0, 1, u's', u's', O::Direct, "し", "si", 200},
                      {0, 2, u'i', u'i', O::Direct, "し", "si", 150},
                      {1, 1, u't', u't', O::Direct, "つ", "tsu", 500},
                      {1, 2, u'u', u's', O::Alternative, "つ", "tsu", 120}}},
        // The small tsu is its own unit, spelt with the doubled letter.
        RecorderCase{"SmallTsu",
                     "切手,kitte\r\n終わり,owari\r\n",
                     {},
                     {{100, 'k'}, {100, 'i'}, {100, 't'}, {100, 't'}, {100, 'e'}},
                     true,
                     {"kitte"},
                     {{0, 1, u'k', u'k', O::Direct, "き", "ki", 100},
                      {0, 2, u'i', u'i', O::Direct, "き", "ki", 100},
                      {0, 3, u't', u't', O::Direct, "っ", "t", 100},
                      {0, 4, u't', u't', O::Direct, "て", "te", 100},
                      {0, 5, u'e', u'e', O::Direct, "て", "te", 100}}},
        // A sentence with nothing to type passes at the sentence check; the next one
        // appears with that tick.
        RecorderCase{"EmptySentencePassedByTheCheck",
                     "空,\r\n蚊,ka\r\n終わり,owari\r\n",
                     {},
                     {{100, kCheckStep}, {350, 'k'}, {90, 'a'}},
                     true,
                     {"", "ka"},
                     {{1, 1, u'k', u'k', O::Direct, "か", "ka", 350},
                      {1, 2, u'a', u'a', O::Direct, "か", "ka", 90}}},
        // ASCII of the sentence is typed letter by letter, not read as kana.
        RecorderCase{"AsciiWordOfTheSentence",
                     "pipで,pipde\r\n終わり,owari\r\n",
                     {},
                     {{100, 'p'}, {100, 'i'}, {100, 'p'}, {100, 'd'}, {100, 'e'}},
                     true,
                     {"pipde"},
                     {{0, 1, u'p', u'p', O::Direct, "p", "p", 100},
                      {0, 2, u'i', u'i', O::Direct, "i", "i", 100},
                      {0, 3, u'p', u'p', O::Direct, "p", "p", 100},
                      {0, 4, u'd', u'd', O::Direct, "で", "de", 100},
                      {0, 5, u'e', u'e', O::Direct, "で", "de", 100}}}),
    caseName);

class CourseRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A file course, so the record must carry strFilePath and that file's CRC.
        g.strCourse = QStringLiteral("file");
        g.strFilePath = folder.write(QStringLiteral("mine.txt"), ShiftJis::encode(kCourse).value());
        // These spelling settings are what record->spelling is compared against in the first test
        // below.
        g.intSi = 1;
        g.intTya = 2;
        g.intInputView = 1;
        run = std::make_unique<CourseRun>(g, GameFiles(folder.path()), [this] { return nowMs; },
                                          [] { return QTime(12, 0, 0); });
    }

    // Expects Ready and then Go on two consecutive ticks without moving the clock.
    void go()
    {
        run->start();
        ASSERT_EQ(run->countDownTick().kind, CourseRun::CountDownStep::Kind::Ready);
        ASSERT_EQ(run->countDownTick().kind, CourseRun::CountDownStep::Kind::Go);
    }

    void type(const char *keys)
    {
        // Each key comes 100 ms after the one before.
        for (const char *k = keys; *k; ++k) {
            nowMs += 100;
            run->key(qint16(*k));
        }
    }

    // Two sentences to type, then the closing 終わり line.
    const QString kCourse = QStringLiteral("蚊,ka\r\n木,ki\r\n終わり,owari\r\n");
    TempFolder folder;
    Globals g;
    qint64 nowMs = 5000;
    std::unique_ptr<CourseRun> run;
};

TEST_F(CourseRecordTest, FinishedRunCarriesTheCourseSettingsAndFigures)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    go();
    // The x between the two sentences is one wrong key, so allType is 5 and diffType is 1.
    type("kaxki");
    ASSERT_EQ(run->stage(), CourseRun::Stage::Finished);
    const std::optional<RunRecord> record = run->takeRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->course, QStringLiteral("file"));
    EXPECT_EQ(record->filePath, g.strFilePath);
    // The CRC that FileCRC gives as a hex string, read back as an unsigned number. The next check
    // makes sure it is not left at zero.
    EXPECT_EQ(record->fileCrc, FileCRC(g.strFilePath)->toUInt(nullptr, 16));
    EXPECT_NE(record->fileCrc, 0u);
    EXPECT_EQ(record->startedAt.timeSpec(), Qt::UTC);
    // The start time must fall within a second around the run, in UTC.
    EXPECT_GE(record->startedAt, before.addSecs(-1));
    EXPECT_LE(record->startedAt, QDateTime::currentDateTimeUtc().addSecs(1));
    EXPECT_EQ(record->spelling, (SpellingChoices{0, 0, 0, 1, 0, 0, 0, 2, 0, 1}));
    EXPECT_TRUE(record->completed);
    EXPECT_EQ(record->allType, 5);
    EXPECT_EQ(record->diffType, 1);
    EXPECT_EQ(record->time, g.evaluatedTime);
    EXPECT_EQ(record->time, 50);
    EXPECT_EQ(record->speed, g.sngSpeed);
    EXPECT_EQ(record->point, g.sngPoint);
    EXPECT_EQ(record->parcent, g.sngParcent);
    EXPECT_EQ(record->rank, g.strRank);
    EXPECT_FALSE(record->rank.isEmpty());
    // Taken once.
    EXPECT_FALSE(run->takeRecord());
}

TEST_F(CourseRecordTest, LeftRunHasTheCountersOfThatMomentAndNoEvaluation)
{
    // Values that a left run must not copy into its record.
    g.sngPoint = 99; // left over from an earlier course
    g.strRank = QStringLiteral("A");
    go();
    type("kq");
    // Time after the last key still passes before the record is taken.
    nowMs += 1000;
    const std::optional<RunRecord> record = run->takeRecord();
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->completed);
    // The wrong q counts among the two strokes.
    EXPECT_EQ(record->allType, 2);
    EXPECT_EQ(record->time, 120);
    // Point and rank stay empty, despite the leftover globals, because the course was never
    // evaluated.
    EXPECT_EQ(record->point, 0);
    EXPECT_TRUE(record->rank.isEmpty());
    // Only the first sentence was reached, so there is one guide.
    EXPECT_EQ(record->guides, std::vector<QString>{QStringLiteral("ka")});
}

TEST_F(CourseRecordTest, NothingIsKeptOfACourseLeftBeforePlayOrWithoutAKey)
{
    EXPECT_FALSE(run->takeRecord()); // before Start

    run->start();
    // Keys in the count-down alone do not make a record.
    type("kk"); // keys of the count-down only
    EXPECT_FALSE(run->takeRecord());

    // A fresh CourseRun, since the first one was already started.
    auto second = std::make_unique<CourseRun>(g, GameFiles(folder.path()), [this] { return nowMs; },
                                              [] { return QTime(12, 0, 0); });
    run = std::move(second);
    go();
    // Reaching Go without a key still leaves no record.
    EXPECT_FALSE(run->takeRecord()); // "GO!!" but no key
}

TEST_F(CourseRecordTest, BuiltInCourseKeepsNoFilePath)
{
    // Overrides the fixture's file course before go(), so the run reads data/normal.txt instead.
    g.strCourse = QStringLiteral("normal");
    folder.write(QStringLiteral("data/normal.txt"), ShiftJis::encode(kCourse).value());
    go();
    type("k");
    const std::optional<RunRecord> record = run->takeRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->course, QStringLiteral("normal"));
    EXPECT_TRUE(record->filePath.isEmpty());
    // A built-in course keeps no path, but it still records the CRC of its data file.
    EXPECT_EQ(record->fileCrc, FileCRC(folder.file(QStringLiteral("data/normal.txt")))->toUInt(nullptr, 16));
}

} // namespace
