/*
 * Tests that CourseReplay, given a question file, settings and the decoded key log of a course
 * typed through the game, rebuilds the result fields, rank, time, key intervals and sentence
 * moments the game produced. typeCourse and typeCourseAsTypist play each course and leave the log
 * and the sent values in their Globals. sentResultFields keeps only the request fields the re-play
 * recomputes, so the two can be compared. The tampering table alters a recorded log or its
 * settings and expects the re-play either to stop with a problem text or to give other fields.
 */
#include "common/shiftjis.h"
#include "play/coursereplay.h"
#include "results/rankingrequest.h"

#include "casename.h"
#include "typedcourse.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using CourseReplay::Settings;
using ReplayLog::EventKind;

QByteArray sjis(const char *utf8)
{
    // Calls value() on the encoding, so every text passed in must be encodable in Shift JIS.
    return ShiftJis::encode(QString::fromUtf8(utf8)).value();
}

// Five sentences, one per CRLF line as sentence,romaji, closed by the end line 終わり.
const char *const kFiveWords = "月,tuki\r\n地図,tizu\r\n写真,syasin\r\n自由,ziyuu\r\n富士,huzi\r\n終わり\r\n";

// The fields of the request that the re-play works out, as the game sent them.
QList<RankingRequest::Field> sentResultFields(const Globals &g)
{
    // Only these names are compared. Every other field of the request is dropped.
    const QStringList recomputed{QStringLiteral("AllType"), QStringLiteral("TrueType"), QStringLiteral("DiffType"),
                                 QStringLiteral("Parcent"), QStringLiteral("Speed"),    QStringLiteral("Time"),
                                 QStringLiteral("Point"),   QStringLiteral("Password")};
    const QList<RankingRequest::Field> all = RankingRequest::fields(g, false).value();
    QList<RankingRequest::Field> fields;
    for (const RankingRequest::Field &f : all)
        if (recomputed.contains(f.first))
            fields.append(f);
    return fields;
}

ReplayLog::Log logOf(const Globals &g)
{
    const auto decoded = ReplayLog::decode(g.keyLog);
    // A log that fails to decode is reported and replaced by an empty log, so std::get never
    // throws here.
    EXPECT_TRUE(std::holds_alternative<ReplayLog::Log>(decoded));
    return std::holds_alternative<ReplayLog::Log>(decoded) ? std::get<ReplayLog::Log>(decoded) : ReplayLog::Log{};
}

// One played case: the question text in UTF-8, the settings, the keys typed before GO and the keys
// typed after it.
struct PlayedCase
{
    const char *name;
    const char *file;
    Settings settings;
    const char *keysBeforeGo;
    const char *keys;
};

// The tests below take MissesAndKeysBeforeGo at index 4 and InputMethodSpellings at index 6 by
// position, and check the name. The 'q' and extra letters in keys are wrong keys.
const PlayedCase kPlayed[] = {
    {"AsTheFileSpells", kFiveWords, {.course = QStringLiteral("normal")}, "", "tukitizusyasinziyuuhuzi"},
    {"OtherSpellings", kFiveWords, {.course = QStringLiteral("normal")}, "", "tsukichizushashinjiyuufuji"},
    {"RespelledGuidesTypedAsTheFileSpells", kFiveWords,
     {.course = QStringLiteral("normal"), .zi = 1, .ti = 1, .tu = 1, .si = 1, .sya = 1, .inputView = 1}, "",
     "tukitizusyasinziyuuhuzi"},
    {"RespelledGuidesTypedAsShown", kFiveWords,
     {.course = QStringLiteral("special"), .zi = 1, .ti = 1, .tu = 1, .si = 1, .sya = 1, .inputView = 1}, "",
     "tsukichizushashinjiyuufuji"},
    {"MissesAndKeysBeforeGo", kFiveWords, {.course = QStringLiteral("apply"), .inputView = 1}, "abc",
     "tuqkixtizzusyasinnziyuuhuzqi"},
    {"ManiaIsNeverRespelled", kFiveWords, {.course = QStringLiteral("mania"), .ti = 1, .tu = 1, .inputView = 1},
     "x", "tukitizusyasinziyuuhuzi"},
    {"InputMethodSpellings", "切手,kitte\r\n本屋,honnya\r\n終わり,owari\r\n",
     {.course = QStringLiteral("file"), .imeSpellings = 1}, "", "kixtutehoxnya"},
    {"ASentenceWithNothingToType", "月,tuki\r\n空,\r\n地図,tizu\r\n終わり\r\n", {.course = QStringLiteral("normal")},
     "", "tukiqtizu"},
    {"EndsWithASentenceWithNothingToType", "月,tuki\r\n空,\r\n終わり\r\n", {.course = QStringLiteral("normal")}, "",
     "tuki"},
};

class ReplayOfAPlayedCourse : public testing::TestWithParam<PlayedCase>
{
};

// The re-play of a course played through the game gives the values the game sent, its
// rank, and each key's interval and sentence's moment from the log.
TEST_P(ReplayOfAPlayedCourse, GivesTheValuesTheGameSent)
{
    const PlayedCase &c = GetParam();
    const TypedCourse played = typeCourse(sjis(c.file), c.settings, QString::fromUtf8(c.keysBeforeGo),
                                          QString::fromUtf8(c.keys));
    // A course left before its end leaves no key log in g, so there would be nothing to re-play.
    ASSERT_TRUE(played.finished);
    const ReplayLog::Log log = logOf(played.g);

    const CourseReplay::Outcome outcome = CourseReplay::replay(played.questionFile, c.settings, log);
    ASSERT_EQ(outcome.status, CourseReplay::Status::Finished) << outcome.problem.toStdString();
    EXPECT_EQ(CourseReplay::resultFields(outcome).value(), sentResultFields(played.g));
    EXPECT_EQ(outcome.rank, played.g.strRank);
    // The re-played time must equal the time the game used in its evaluation.
    EXPECT_EQ(outcome.counters.lngTime, played.g.evaluatedTime);
    EXPECT_GT(outcome.counters.lngTime, 0);

    // One interval per key, wrong keys included, since intAllType counts every key typed.
    ASSERT_EQ(int(outcome.keyIntervalsMs.size()), played.g.intAllType);
    // Summed, the intervals must reach the log's time of its last key. So the first interval
    // counts from the start of the log, and no gap is lost or counted twice.
    qint64 keyTimes = 0;
    for (const qint64 interval : outcome.keyIntervalsMs)
        keyTimes += interval;
    // One time per event, measured from the start of the log, so times[i] belongs to events[i].
    const std::vector<qint64> times = ReplayLog::eventTimes(log);
    qint64 lastKey = 0;
    for (std::size_t i = 0; i < log.events.size(); ++i)
        if (log.events[i].kind == EventKind::Key)
            lastKey = times[i];
    EXPECT_EQ(keyTimes, lastKey);
    // The first sentence appears at GO, and no later sentence appears before an earlier one.
    EXPECT_EQ(outcome.sentenceShownAtMs.front(), outcome.goAtMs);
    EXPECT_TRUE(std::is_sorted(outcome.sentenceShownAtMs.begin(), outcome.sentenceShownAtMs.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, ReplayOfAPlayedCourse, testing::ValuesIn(kPlayed), caseName);

QByteArray shippedFile(const char *course)
{
    // The macro's string is joined to the pattern, so %1 becomes the course name, as in
    // normal.txt.
    QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/%1.txt").arg(QLatin1String(course)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Every shipped course, typed with a wrong key now and then under respelled guides,
// re-plays to the values sent.
TEST(ReplayOfAShippedCourse, GivesTheValuesTheGameSent)
{
    for (const char *course : {"normal", "special", "apply", "mania"}) {
        SCOPED_TRACE(course);
        const Settings settings{.course = QString::fromLatin1(course), .zi = 1, .ti = 1, .tu = 1, .si = 1,
                                .fu = 1, .sya = 1, .zya = 2, .tya = 2, .la = 1, .inputView = 1};
        const TypedCourse played = typeCourseAsTypist(shippedFile(course), settings, 17);
        ASSERT_TRUE(played.finished);
        // Wrong keys are required so that misses are re-played as well.
        ASSERT_GT(played.g.intDiffType, 0);
        const CourseReplay::Outcome outcome = CourseReplay::replay(played.questionFile, settings, logOf(played.g));
        ASSERT_TRUE(outcome.finished()) << outcome.problem.toStdString();
        EXPECT_EQ(CourseReplay::resultFields(outcome).value(), sentResultFields(played.g));
    }
}

// A log changed after the course, or re-played with what the course did not have,
// does not give the values sent.
struct Tampering
{
    const char *name;
    std::function<void(ReplayLog::Log &, Settings &)> change;
};

// Index of the first Key event after the Go event, skipping keys typed during the count-down. Both
// events must be in the log, since the loops stop only on a match.
std::size_t firstKeyAfterGo(const ReplayLog::Log &log)
{
    std::size_t i = 0;
    while (log.events[i].kind != EventKind::Go)
        ++i;
    while (log.events[i].kind != EventKind::Key)
        ++i;
    return i;
}

// Index of the n-th event of the given kind, counting from 0. n drops only on a match, so n = 0
// gives the first. If there are too few, it records a failure and returns 0.
std::size_t nth(const ReplayLog::Log &log, EventKind kind, int n)
{
    for (std::size_t i = 0; i < log.events.size(); ++i)
        if (log.events[i].kind == kind && n-- == 0)
            return i;
    ADD_FAILURE() << "no such event";
    return 0;
}

const Tampering kTamperings[] = {
    {"AKeyChanged", [](ReplayLog::Log &log, Settings &) { log.events[firstKeyAfterGo(log)].code = 'q'; }},
    {"AWrongKeyDropped", // the "q" typed after "tu"
     [](ReplayLog::Log &log, Settings &) {
         // The three keys "abc" typed before GO come first (indices 0 to 2), then t = 3, u = 4, so
         // index 5 is the 'q'.
         const std::size_t q = nth(log, EventKind::Key, 5);
         ASSERT_EQ(log.events[q].code, u'q');
         log.events.erase(log.events.begin() + qsizetype(q));
     }},
    {"TimesHalved",
     [](ReplayLog::Log &log, Settings &) {
         // Halving every delay, those before GO included, keeps the order of events but not their
         // times.
         for (ReplayLog::Event &e : log.events)
             e.delayMs /= 2;
     }},
    {"TimesAfterGoScaledByNineTenths",
     [](ReplayLog::Log &log, Settings &) {
         // Only the delays after GO shrink, in integer steps: for example 150 ms becomes 135.
         for (std::size_t i = nth(log, EventKind::Go, 0) + 1; i < log.events.size(); ++i)
             log.events[i].delayMs = log.events[i].delayMs * 9 / 10;
     }},
    {"AKeyBeforeGoDropped",
     [](ReplayLog::Log &log, Settings &) { log.events.erase(log.events.begin()); }},
    {"ASentenceMarkDropped",
     [](ReplayLog::Log &log, Settings &) {
         // Drops the second sentence mark, so the re-play loses one sentence's appearance.
         log.events.erase(log.events.begin() + qsizetype(nth(log, EventKind::SentenceShown, 1)));
     }},
    {"ASentenceMarkLate",
     [](ReplayLog::Log &log, Settings &) { log.events[nth(log, EventKind::SentenceShown, 1)].delayMs = 40; }},
    {"ASentenceMarkAdded",
     [](ReplayLog::Log &log, Settings &) {
         // Adds a sentence mark with a 10 ms delay just before the first key after GO, where the
         // play had none.
         log.events.insert(log.events.begin() + qsizetype(firstKeyAfterGo(log)), {EventKind::SentenceShown, 0, 10});
     }},
    {"AKeyAfterTheEnd", [](ReplayLog::Log &log, Settings &) { log.events.push_back({EventKind::Key, 'a', 100}); }},
    {"TheLastSentenceCut",
     [](ReplayLog::Log &log, Settings &) { log.events.resize(log.events.size() - 3); }},
    {"EscapeTyped",
     [](ReplayLog::Log &log, Settings &) { log.events[firstKeyAfterGo(log)].code = 27; }},
};

class TamperedReplay : public testing::TestWithParam<Tampering>
{
};

TEST_P(TamperedReplay, DoesNotGiveTheValuesSent)
{
    // Taken by index, and the name check stops the test if the table is reordered.
    const PlayedCase &c = kPlayed[4]; // MissesAndKeysBeforeGo
    ASSERT_STREQ(c.name, "MissesAndKeysBeforeGo");
    const TypedCourse played = typeCourse(sjis(c.file), c.settings, QString::fromUtf8(c.keysBeforeGo),
                                          QString::fromUtf8(c.keys));
    ASSERT_TRUE(played.finished);
    ReplayLog::Log log = logOf(played.g);
    Settings settings = c.settings;
    // Catches a failed ASSERT inside the change, such as the 'q' check, and stops instead of
    // re-playing a log that was not changed as intended.
    ASSERT_NO_FATAL_FAILURE(GetParam().change(log, settings));

    const CourseReplay::Outcome outcome = CourseReplay::replay(played.questionFile, settings, log);
    // Either outcome passes: a finished re-play must give other fields, and a stopped one must say
    // why.
    if (outcome.finished())
        EXPECT_NE(CourseReplay::resultFields(outcome), sentResultFields(played.g));
    else
        EXPECT_FALSE(outcome.problem.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, TamperedReplay, testing::ValuesIn(kTamperings), caseName);

// The input-method spellings decide whether "xtu" is a way to type っ: a log typed with
// them does not re-play without them.
TEST(ReplaySettings, InputMethodSpellingsMatter)
{
    const PlayedCase &c = kPlayed[6];
    ASSERT_STREQ(c.name, "InputMethodSpellings");
    const TypedCourse played = typeCourse(sjis(c.file), c.settings, QString(), QString::fromUtf8(c.keys));
    ASSERT_TRUE(played.finished);
    Settings off = c.settings;
    off.imeSpellings = 0;
    const CourseReplay::Outcome outcome = CourseReplay::replay(played.questionFile, off, logOf(played.g));
    // Fails only if the re-play both finishes and gives the sent fields. A refusal or different
    // fields both show that the setting matters.
    EXPECT_FALSE(outcome.finished() && CourseReplay::resultFields(outcome) == sentResultFields(played.g));
}

TEST(ReplayOfAnotherFile, IsRefusedOrDiffers)
{
    const TypedCourse played =
        typeCourse(sjis(kFiveWords), {.course = QStringLiteral("normal")}, QString(), QStringLiteral("tukitizusyasinziyuuhuzi"));
    ASSERT_TRUE(played.finished);
    const ReplayLog::Log log = logOf(played.g);

    // Without the end line 終わり, the file itself is refused and nothing is re-played.
    const CourseReplay::Outcome noEnd = CourseReplay::replay(sjis("月,tuki\r\n"), {}, log);
    EXPECT_EQ(noEnd.status, CourseReplay::Status::FileRefused);
    EXPECT_FALSE(noEnd.problem.isEmpty());

    const CourseReplay::Outcome longer =
        CourseReplay::replay(sjis("月,tuki\r\n地図,tizu\r\n写真,syasin\r\n自由,ziyuu\r\n富士,huzi\r\n山,yama\r\n終わり\r\n"),
                             {}, log);
    // The sixth sentence was never typed, so the course is still unfinished when the log's keys
    // run out.
    EXPECT_EQ(longer.status, CourseReplay::Status::NotFinished);

    const CourseReplay::Outcome shorter = CourseReplay::replay(sjis("月,tuki\r\n地図,tizu\r\n終わり\r\n"), {}, log);
    // With two sentences, the keys logged for the third onward have no sentence to match, which is
    // reported as Inconsistent.
    EXPECT_EQ(shorter.status, CourseReplay::Status::Inconsistent);
}

} // namespace
