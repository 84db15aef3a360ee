#include "common/shiftjis.h"
#include "integrity/crc32.h"
#include "play/courserun.h"
#include "results/sentencefigures.h"

#include "casename.h"
#include "tempfolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A program folder of its own with a question file for the course, and a clock the
// test moves by hand.
class CourseRunTest : public testing::Test
{
protected:
    void SetUp() override { g.strCourse = QStringLiteral("normal"); }

    void writeCourse(const QString &text)
    {
        folder.write(QStringLiteral("data/normal.txt"), ShiftJis::encode(text).value());
    }

    CourseRun makeRun()
    {
        return CourseRun(g, GameFiles(folder.path()), [this] { return nowMs; }, [this] { return wallNow; });
    }

    CourseRun &run()
    {
        if (!m_run)
            m_run = std::make_unique<CourseRun>(makeRun());
        return *m_run;
    }

    // From the start button to the first sentence, at second 06 of the wall clock.
    void startPlaying()
    {
        run().start();
        wallNow = QTime(12, 0, 5);
        ASSERT_EQ(run().countDownTick().kind, CourseRun::CountDownStep::Kind::Ready);
        wallNow = QTime(12, 0, 6);
        ASSERT_EQ(run().countDownTick().kind, CourseRun::CountDownStep::Kind::Go);
    }

    // Types keys; returns whether the last of them finished the course.
    bool type(const char *keys)
    {
        bool finished = false;
        for (const char *k = keys; *k; ++k)
            finished = run().key(qint16(static_cast<unsigned char>(*k))).courseFinished;
        return finished;
    }

    TempFolder folder;
    Globals g;
    qint64 nowMs = 1000;
    QTime wallNow{12, 0, 0};

private:
    std::unique_ptr<CourseRun> m_run;
};

TEST_F(CourseRunTest, LoadingTheScreenResetsTheCourseCounters)
{
    g.intAllType = 5;
    g.intDiffType = 2;
    g.lngTime = 300;
    g.intTimeChk = 1;
    g.strTimeSec = QStringLiteral("42");
    run();
    EXPECT_EQ(g.intAllType, 0);
    EXPECT_EQ(g.intDiffType, 0);
    EXPECT_EQ(g.lngTime, 0);
    EXPECT_EQ(g.intTimeChk, 0);
    EXPECT_EQ(g.strTimeSec, QStringLiteral("42")); // kept until "GO!!"
    EXPECT_EQ(run().stage(), CourseRun::Stage::Waiting);
}

TEST_F(CourseRunTest, WholeCourse)
{
    writeCourse(QStringLiteral("月,tuki\r\n地図,tizu\r\n終わり,owari\r\n"));
    run().start();
    type("xy"); // during the count-down: counted, and wrong keys of the first sentence
    wallNow = QTime(12, 0, 5);
    EXPECT_EQ(run().countDownTick().kind, CourseRun::CountDownStep::Kind::Ready);
    EXPECT_EQ(run().stage(), CourseRun::Stage::Ready);
    wallNow = QTime(12, 0, 6);
    EXPECT_EQ(run().countDownTick().kind, CourseRun::CountDownStep::Kind::Go);
    EXPECT_EQ(g.strTimeSec, QStringLiteral("06"));
    EXPECT_EQ(run().sentence(), QStringLiteral("月"));
    EXPECT_EQ(run().guide(), QStringLiteral("tuki"));
    EXPECT_TRUE(run().typed().isEmpty());
    EXPECT_EQ(run().title(), QStringLiteral("Sorakey - 1/2"));

    nowMs += 2000;
    type("tsuk"); // another spelling: no wrong key
    EXPECT_EQ(run().guide(), QStringLiteral("tsuki"));
    EXPECT_FALSE(type("i")); // the last key of the sentence moves on at once
    EXPECT_EQ(g.intDiffType, 2);
    EXPECT_EQ(run().sentence(), QStringLiteral("地図"));
    EXPECT_TRUE(run().typed().isEmpty());
    EXPECT_EQ(run().title(), QStringLiteral("Sorakey - 2/2"));

    type("chiq"); // one wrong key
    EXPECT_FALSE(run().sentenceCheck()); // "chi" of "chizu": nothing yet
    EXPECT_EQ(run().sentence(), QStringLiteral("地図"));
    nowMs += 1500;
    EXPECT_TRUE(type("zu"));
    EXPECT_EQ(run().stage(), CourseRun::Stage::Finished);
    EXPECT_EQ(g.intAllType, 13);
    EXPECT_EQ(g.intDiffType, 3);
    EXPECT_EQ(g.lngTime, 350);
    EXPECT_EQ(g.strIniPath, folder.path() + QStringLiteral("/setting.ini"));
    EXPECT_TRUE(g.strResult.startsWith(QStringLiteral("タイプ総数：13打\n正打数：10打\n誤打数：3打")));
    EXPECT_TRUE(run().evaluation().checkCode.has_value());

    // The check stops with the course.
    EXPECT_FALSE(run().sentenceCheck());
    EXPECT_EQ(run().questions().intQuestion, 2);
}

TEST_F(CourseRunTest, TitleCountsTheSentencesWithEitherEndLine)
{
    for (const QString &end : {QStringLiteral("終わり,owari\r\n"), QStringLiteral("終わり\r\n")}) {
        writeCourse(QStringLiteral("一,a\r\n二,b\r\n三,c\r\n") + end);
        CourseRun course = makeRun();
        course.start();
        course.countDownTick();
        course.countDownTick();
        EXPECT_EQ(course.title(), QStringLiteral("Sorakey - 1/3"));
    }
}

TEST_F(CourseRunTest, EmptyRomajiCountsAsCompleted)
{
    writeCourse(QStringLiteral("空,\r\n月,tuki\r\n終わり\r\n"));
    startPlaying();
    EXPECT_FALSE(run().sentenceCheck());
    EXPECT_EQ(run().sentence(), QStringLiteral("月"));
    EXPECT_EQ(g.intDiffType, 0);
}

TEST_F(CourseRunTest, CountDownFailures)
{
    const struct
    {
        const char *name;
        const char *text; // nullptr: no file
        CourseRun::CountDownStep::Kind kind;
    } cases[] = {
        {"no end marker", "月,tuki\r\n", CourseRun::CountDownStep::Kind::EndProgram},
        {"no file", nullptr, CourseRun::CountDownStep::Kind::LoadFailed},
        {"empty file", "", CourseRun::CountDownStep::Kind::LoadFailed},
        {"end marker first", "終わり,owari\r\n月,tuki\r\n終わり\r\n", CourseRun::CountDownStep::Kind::LoadFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.file(QStringLiteral("data/normal.txt")));
        if (c.text)
            writeCourse(QString::fromUtf8(c.text));
        CourseRun course = makeRun();
        course.start();
        const CourseRun::CountDownStep step = course.countDownTick();
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_FALSE(step.message.isEmpty());
        EXPECT_EQ(course.stage(), CourseRun::Stage::CountDown);
    }
}

// The clock counts hundredths since "GO!!" by the monotonic clock, so a tick that
// comes late catches up.
TEST_F(CourseRunTest, ClockFollowsTheMonotonicClock)
{
    writeCourse(QStringLiteral("月,tuki\r\n終わり\r\n"));
    run().updateClock();
    EXPECT_EQ(g.lngTime, 0); // not before "GO!!"
    startPlaying();
    nowMs += 9;
    run().updateClock();
    EXPECT_EQ(g.lngTime, 0);
    nowMs += 1;
    run().updateClock();
    EXPECT_EQ(g.lngTime, 1);
    nowMs += 300; // the event loop was blocked
    run().updateClock();
    EXPECT_EQ(g.lngTime, 31);
}

TEST_F(CourseRunTest, TimeCheckCountsLateTicks)
{
    writeCourse(QStringLiteral("月,tuki\r\n終わり\r\n"));
    startPlaying(); // at second 06
    const struct
    {
        int second;
        qint16 count;
    } ticks[] = {{7, 0}, {8, 0}, {10, 1}, {11, 1}, {14, 2}, {15, 2}, {59, 3}, {0, 3}, {1, 3}, {3, 4}};
    for (const auto &t : ticks) {
        wallNow = QTime(12, 1, t.second);
        run().timeCheck();
        EXPECT_EQ(g.intTimeChk, t.count) << t.second;
        EXPECT_EQ(g.strTimeSec, QTime(12, 1, t.second).toString(QStringLiteral("ss")));
    }
}

TEST_F(CourseRunTest, WrongKeysAddUpOverSentences)
{
    writeCourse(QStringLiteral("あ,a\r\nい,i\r\nう,u\r\n終わり\r\n"));
    startPlaying();
    type("xxxa");
    type("i");
    EXPECT_TRUE(type("qqu"));
    EXPECT_EQ(g.intDiffType, 5);
    EXPECT_EQ(g.intAllType, 8);
}

// The result screen's table of a played course: each sentence's time by the clock,
// from its appearance to its last key, and its wrong keys, which add up to the
// course's count of wrong keys whatever spellings the player used.
TEST_F(CourseRunTest, SentenceFiguresFollowTheClockAndTheWrongKeys)
{
    writeCourse(QStringLiteral("月,tuki\r\n地図,tizu\r\nお茶,ocha\r\n終わり\r\n"));
    run().start();
    type("x"); // during the count-down: a wrong key of the first sentence
    startPlaying();
    nowMs += 700;
    type("tsuq");
    nowMs += 800;
    type("ki");
    nowMs += 2000;
    type("chiqzzu");
    nowMs += 400;
    EXPECT_TRUE(type("ocha"));
    ASSERT_EQ(run().stage(), CourseRun::Stage::Finished);

    const std::optional<History::RunRecord> record = run().takeRecord();
    ASSERT_TRUE(record);
    const std::vector<SentenceFigures> rows = sentenceFigures(*record, run().questions());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].sentence, QStringLiteral("月"));
    EXPECT_EQ(rows[2].sentence, QStringLiteral("お茶"));
    EXPECT_EQ(rows[0].timeMs, 1500);
    EXPECT_EQ(rows[1].timeMs, 2000);
    EXPECT_EQ(rows[2].timeMs, 400);
    EXPECT_EQ(rows[0].misses, 2);
    EXPECT_EQ(rows[1].misses, 2);
    EXPECT_EQ(rows[2].misses, 0);
    EXPECT_EQ(rows[0].misses + rows[1].misses + rows[2].misses, g.intDiffType);
}

// Keys typed as one stream, with no sentence check between them: every key of the
// next sentence is judged against that sentence.
TEST_F(CourseRunTest, KeysRightAfterASentenceCountForTheNextOne)
{
    QString text;
    QByteArray keys;
    for (int i = 0; i < 20; ++i) {
        const QByteArray romaji = "ka" + QByteArray(1, char('a' + i % 26));
        text += QStringLiteral("文,") + QString::fromLatin1(romaji) + QStringLiteral("\r\n");
        keys += romaji;
    }
    writeCourse(text + QStringLiteral("終わり\r\n"));
    startPlaying();
    EXPECT_TRUE(type(keys.constData()));
    EXPECT_EQ(run().stage(), CourseRun::Stage::Finished);
    EXPECT_EQ(g.intAllType, 60);
    EXPECT_EQ(g.intDiffType, 0);
}

// What each key's step tells besides the verdict: when it came, what the guide expected
// at which position of which sentence, and whether it finished the sentence.
TEST_F(CourseRunTest, KeyStepsDescribeEachKey)
{
    using V = RomajiMatcher::Verdict;
    writeCourse(QStringLiteral("月,tuki\r\n地図,tizu\r\n終わり\r\n"));
    const struct
    {
        char key;
        qint64 atMs;
        V verdict;
        char expected; // 0: none
        qint16 position;
        qint16 sentence;
        bool beforeGo;
        bool rewritten;
        bool advanced;
        bool finished;
        const char *completedGuide;
    } keys[] = {
        {'x', 1100, V::Miss, 0, 0, -1, true, false, false, false, ""},     // count-down
        {'t', 2500, V::Accepted, 't', 1, 0, false, false, false, false, ""},
        {'s', 2600, V::Accepted, 'u', 2, 0, false, true, false, false, ""}, // tu -> tsu
        {'u', 2700, V::Accepted, 'u', 3, 0, false, false, false, false, ""},
        {'q', 2800, V::Miss, 'k', 4, 0, false, false, false, false, ""},
        {'k', 2900, V::Accepted, 'k', 4, 0, false, false, false, false, ""},
        {'i', 3000, V::Accepted, 'i', 5, 0, false, false, true, false, "tsuki"},
        {'c', 3400, V::Accepted, 't', 1, 1, false, true, false, false, ""}, // ti -> chi
        {'x', 3500, V::Miss, 'h', 2, 1, false, false, false, false, ""},
        {'h', 3600, V::Accepted, 'h', 2, 1, false, false, false, false, ""},
        {'i', 3700, V::Accepted, 'i', 3, 1, false, false, false, false, ""},
        {'z', 3800, V::Accepted, 'z', 4, 1, false, false, false, false, ""},
        {'u', 3900, V::Accepted, 'u', 5, 1, false, false, true, true, "chizu"},
    };

    run().start();
    for (const auto &k : keys) {
        SCOPED_TRACE(testing::Message() << k.key << " at " << k.atMs);
        if (k.key == 't' && run().stage() != CourseRun::Stage::Playing) {
            run().countDownTick();
            nowMs = 2000;
            run().countDownTick();
            EXPECT_EQ(run().sentenceShownAt(), 2000);
        }
        nowMs = k.atMs;
        const CourseRun::KeyStep step = run().key(qint16(k.key));
        EXPECT_EQ(step.outcome.verdict, k.verdict);
        EXPECT_EQ(step.atMs, k.atMs);
        EXPECT_EQ(step.expected, k.expected ? QChar(QLatin1Char(k.expected)) : QChar());
        EXPECT_EQ(step.position, k.position);
        EXPECT_EQ(step.sentence, k.sentence);
        EXPECT_EQ(step.beforeGo, k.beforeGo);
        EXPECT_EQ(step.guideRewritten, k.rewritten);
        EXPECT_EQ(step.sentenceAdvanced, k.advanced);
        EXPECT_EQ(step.courseFinished, k.finished);
        EXPECT_EQ(step.completedGuide, QString::fromLatin1(k.completedGuide));
        if (k.advanced) {
            EXPECT_EQ(run().sentenceShownAt(), k.atMs); // the next sentence came with the key
        }
    }
    EXPECT_EQ(run().stage(), CourseRun::Stage::Finished);
    EXPECT_EQ(g.intDiffType, 3);
}

// A sentence that the sentence check moves past (an empty guide) appears when the
// check ran.
TEST_F(CourseRunTest, SentenceShownAtFollowsTheSentenceCheck)
{
    writeCourse(QStringLiteral("空,\r\n月,tuki\r\n終わり\r\n"));
    EXPECT_EQ(run().sentenceShownAt(), 0);
    nowMs = 5000;
    startPlaying();
    EXPECT_EQ(run().sentenceShownAt(), 5000);
    nowMs = 5100;
    EXPECT_FALSE(run().sentenceCheck());
    EXPECT_EQ(run().sentence(), QStringLiteral("月"));
    EXPECT_EQ(run().sentenceShownAt(), 5100);
    nowMs = 5200;
    run().sentenceCheck(); // nothing typed: the sentence stays
    EXPECT_EQ(run().sentenceShownAt(), 5100);
}

// A wrong key leaves the sentence where it is.
TEST_F(CourseRunTest, AMissDoesNotMoveOn)
{
    writeCourse(QStringLiteral("あ,a\r\nい,i\r\n終わり\r\n"));
    startPlaying();
    const CourseRun::KeyStep step = run().key(qint16('x'));
    EXPECT_EQ(step.outcome.verdict, RomajiMatcher::Verdict::Miss);
    EXPECT_FALSE(step.courseFinished);
    EXPECT_EQ(run().sentence(), QStringLiteral("あ"));
}

// The count-down sign steps every half second from the click, while the file loads at
// 1 s and the first sentence comes at 2 s as before; "GO!!" is up for the last half
// second and the sign goes once the sentence is up.
struct CountDownSignCase
{
    const char *name;
    qint64 afterClickMs;
    int ticks; // count-down ticks that have run by then
    const char *sign;
};

const CountDownSignCase kCountDownSignCases[] = {
    {"AtTheClick", 0, 0, "3"},
    {"JustBeforeHalfASecond", 499, 0, "3"},
    {"HalfASecond", 500, 0, "2"},
    {"ReadyAtOneSecond", 1000, 1, "1"},
    {"JustBeforeGo", 1499, 1, "1"},
    {"GoBeforeTheSentence", 1500, 1, "GO!!"},
    {"LateTickKeepsGo", 2600, 1, "GO!!"},
    {"SentenceUp", 2000, 2, ""},
};

class CountDownSignTest : public CourseRunTest, public testing::WithParamInterface<CountDownSignCase>
{
};

TEST_P(CountDownSignTest, SignFollowsTheClockAndTheStage)
{
    writeCourse(QStringLiteral("あ,a\r\n終わり,owari\r\n"));
    EXPECT_EQ(run().countDownSign(nowMs), QString()); // nothing before the click
    const qint64 clickAt = nowMs;
    run().start();
    for (int tick = 0; tick < GetParam().ticks; ++tick)
        run().countDownTick();
    nowMs = clickAt + GetParam().afterClickMs;
    EXPECT_EQ(run().countDownSign(nowMs), QString::fromUtf8(GetParam().sign));
}

INSTANTIATE_TEST_SUITE_P(Table, CountDownSignTest, testing::ValuesIn(kCountDownSignCases), caseName);

TEST_F(CourseRunTest, FalseStartSignShowsForASecondAfterAKeyBeforeGo)
{
    writeCourse(QStringLiteral("あ,a\r\n終わり,owari\r\n"));
    EXPECT_FALSE(run().falseStartShown(nowMs));
    run().start();
    nowMs += 300;
    EXPECT_FALSE(run().falseStartShown(nowMs));
    ASSERT_TRUE(run().key(qint16('q')).beforeGo);
    EXPECT_TRUE(run().falseStartShown(nowMs));
    run().countDownTick();
    run().countDownTick(); // the first sentence is up; the sign runs its time out
    EXPECT_TRUE(run().falseStartShown(nowMs + CourseRun::kFalseStartSignMs - 1));
    EXPECT_FALSE(run().falseStartShown(nowMs + CourseRun::kFalseStartSignMs));

    // A miss once the sentence is up is an ordinary miss, with no sign.
    nowMs += 5000;
    run().key(qint16('z'));
    EXPECT_FALSE(run().falseStartShown(nowMs));
    // The key before "GO!!" still counts among the first sentence's wrong keys.
    EXPECT_TRUE(type("a"));
    EXPECT_EQ(g.intDiffType, 2);
}

// The status strip's figures through a course: a key before "GO!!" is a miss and a
// key of the course speed, the speed of the last ten seconds forgets older keys, and
// everything stands still once the course is over.
TEST_F(CourseRunTest, ProgressFollowsTheCourse)
{
    writeCourse(QStringLiteral("かき,kaki\r\nく,ku\r\n終わり,owari\r\n"));
    run().start();
    EXPECT_EQ(run().progress(nowMs).sentences, 0);
    run().countDownTick();
    EXPECT_EQ(run().progress(nowMs).sentence, 0); // the file is read, no sentence is up yet
    EXPECT_EQ(run().progress(nowMs).sentences, 2);
    nowMs = 1200;
    type("x");
    EXPECT_EQ(run().progress(nowMs).misses, 1);
    EXPECT_EQ(run().progress(nowMs).elapsedMs, 0);
    nowMs = 3000;
    run().countDownTick();

    CourseRun::Progress p = run().progress(nowMs);
    EXPECT_EQ(p.elapsedMs, 0);
    EXPECT_EQ(p.sentence, 1);
    EXPECT_EQ(p.sentences, 2);
    EXPECT_EQ(p.progressPerMille, 0);
    EXPECT_DOUBLE_EQ(p.courseKeysPerSecond, 1.0); // one key over at least a second
    EXPECT_DOUBLE_EQ(p.recentKeysPerSecond, 0.0);

    nowMs = 3500;
    type("ka");
    EXPECT_EQ(run().progress(nowMs).progressPerMille, 333);
    nowMs = 4000;
    type("q");
    nowMs = 5000;
    type("ki");
    p = run().progress(nowMs);
    EXPECT_EQ(p.misses, 2);
    EXPECT_EQ(p.sentence, 2);
    EXPECT_EQ(p.progressPerMille, 666);

    nowMs = 13000;
    p = run().progress(nowMs);
    EXPECT_EQ(p.elapsedMs, 10000);
    EXPECT_DOUBLE_EQ(p.courseKeysPerSecond, 0.6); // 6 keys in 10 s
    EXPECT_DOUBLE_EQ(p.recentKeysPerSecond, 0.5); // the 5 keys since "GO!!"
    nowMs = 14500;
    EXPECT_DOUBLE_EQ(run().progress(nowMs).recentKeysPerSecond, 0.2); // the 2 keys at 5.0 s

    nowMs = 15000;
    ASSERT_TRUE(type("ku"));
    nowMs = 20000;
    type("zz"); // after the end: not counted
    p = run().progress(nowMs);
    EXPECT_EQ(p.elapsedMs, 12000);
    EXPECT_EQ(p.misses, 2);
    EXPECT_EQ(p.misses, g.intDiffType);
    EXPECT_EQ(p.sentence, 2);
    EXPECT_EQ(p.progressPerMille, 1000);
    EXPECT_DOUBLE_EQ(p.courseKeysPerSecond, 8.0 / 12.0);
    EXPECT_DOUBLE_EQ(p.recentKeysPerSecond, 0.2); // the last two keys
}

// The key log holds every key from Start to the end in order, each with the milliseconds
// since the event before it, "GO!!" and every sentence's appearance; the finished course
// leaves it encoded in g with the file's CRC-32.
TEST_F(CourseRunTest, KeyLogFollowsTheCourse)
{
    writeCourse(QStringLiteral("空,\r\n月,tuki\r\n終わり\r\n"));
    using ReplayLog::EventKind;
    g.keyLog = QByteArray("left from the course before");
    g.keyLogFileCrc = 1;
    run();
    EXPECT_TRUE(g.keyLog.isEmpty());
    EXPECT_EQ(g.keyLogFileCrc, 0u);

    run().start();                   // at 1000
    nowMs = 1400;
    type("x");                       // a false start
    ASSERT_EQ(run().countDownTick().kind, CourseRun::CountDownStep::Kind::Ready);
    nowMs = 3000;
    ASSERT_EQ(run().countDownTick().kind, CourseRun::CountDownStep::Kind::Go);
    nowMs = 3050;
    type("q");                       // against the empty guide: a miss
    nowMs = 3100;
    EXPECT_FALSE(run().sentenceCheck()); // the empty sentence is done: 月 comes up
    nowMs = 3350;
    type("ts");
    nowMs = 3500;
    type(std::string(1, char(0xE9)).c_str()); // a key of no romaji keyboard
    nowMs = 3620;
    EXPECT_TRUE(type("uki"));
    nowMs = 9000;
    type("zz");                      // after the end: not in the log

    const std::vector<ReplayLog::Event> expected{
        {EventKind::Key, 'x', 400},        {EventKind::Go, 0, 1600},
        {EventKind::Key, 'q', 50},         {EventKind::SentenceShown, 0, 50},
        {EventKind::Key, 't', 250},        {EventKind::Key, 's', 0},
        {EventKind::Key, 0xE9, 150},       {EventKind::Key, 'u', 120},
        {EventKind::Key, 'k', 0},          {EventKind::Key, 'i', 0},
        {EventKind::SentenceShown, 0, 0},
    };
    EXPECT_EQ(run().replayLog().events, expected);
    const auto decoded = ReplayLog::decode(g.keyLog);
    ASSERT_TRUE(std::holds_alternative<ReplayLog::Log>(decoded));
    EXPECT_EQ(std::get<ReplayLog::Log>(decoded).events, expected);
    const QByteArray file = ShiftJis::encode(QStringLiteral("空,\r\n月,tuki\r\n終わり\r\n")).value();
    EXPECT_EQ(g.keyLogFileCrc, CRCCalc(file).toUInt(nullptr, 16));
    EXPECT_EQ(run().fileCrc(), g.keyLogFileCrc);
}

// A course left before its end leaves no key log for the ranking.
TEST_F(CourseRunTest, NoKeyLogWithoutAnEnd)
{
    writeCourse(QStringLiteral("月,tuki\r\n終わり\r\n"));
    startPlaying();
    type("tuk");
    EXPECT_EQ(run().replayLog().keyCount(), 3);
    EXPECT_TRUE(g.keyLog.isEmpty());
}

// Played from the bytes of its file, without the file, the course is the same.
TEST_F(CourseRunTest, CoursePlaysFromTheBytesOfItsFile)
{
    const QByteArray file = ShiftJis::encode(QStringLiteral("月,tuki\r\n終わり\r\n")).value();
    CourseRun course(g, GameFiles(folder.path() + QStringLiteral("/nowhere")), [this] { return nowMs; },
                     [this] { return wallNow; });
    course.useQuestionText(file);
    course.start();
    ASSERT_EQ(course.countDownTick().kind, CourseRun::CountDownStep::Kind::Ready);
    ASSERT_EQ(course.countDownTick().kind, CourseRun::CountDownStep::Kind::Go);
    EXPECT_EQ(course.guide(), QStringLiteral("tuki"));
    EXPECT_EQ(course.fileCrc(), CRCCalc(file).toUInt(nullptr, 16));
    for (const char c : QByteArray("tuki"))
        course.key(qint16(c));
    EXPECT_EQ(course.stage(), CourseRun::Stage::Finished);
}

// Without recording (a re-play) the course is judged and evaluated the same, and keeps
// nothing of its own: no key log, no record for the history.
TEST_F(CourseRunTest, WithoutRecordingTheCourseIsTheSameAndKeepsNothing)
{
    const QByteArray file = ShiftJis::encode(QStringLiteral("月,tuki\r\n地図,tizu\r\n終わり\r\n")).value();
    const auto play = [&](bool recording) {
        Globals played;
        nowMs = 0;
        CourseRun course(played, GameFiles(folder.path() + QStringLiteral("/nowhere")), [this] { return nowMs; },
                         [this] { return wallNow; });
        course.useQuestionText(file);
        course.setRecording(recording);
        course.start();
        course.countDownTick();
        nowMs = 2000;
        course.countDownTick();
        for (const char c : QByteArray("tukqiqtizu")) {
            nowMs += 150;
            course.key(qint16(c));
        }
        EXPECT_EQ(course.stage(), CourseRun::Stage::Finished);
        return std::make_tuple(played.intAllType, played.intDiffType, played.lngTime, played.sngPoint,
                               course.evaluation().checkCode, played.keyLog.isEmpty(), course.takeRecord().has_value());
    };
    const auto recorded = play(true);
    const auto replayed = play(false);
    EXPECT_EQ(std::get<0>(replayed), std::get<0>(recorded));
    EXPECT_EQ(std::get<1>(replayed), 2);
    EXPECT_EQ(std::get<1>(replayed), std::get<1>(recorded));
    EXPECT_EQ(std::get<2>(replayed), std::get<2>(recorded));
    EXPECT_EQ(std::get<3>(replayed), std::get<3>(recorded));
    EXPECT_EQ(std::get<4>(replayed), std::get<4>(recorded));
    EXPECT_FALSE(std::get<5>(recorded));
    EXPECT_TRUE(std::get<6>(recorded));
    EXPECT_TRUE(std::get<5>(replayed));
    EXPECT_FALSE(std::get<6>(replayed));
}

} // namespace
