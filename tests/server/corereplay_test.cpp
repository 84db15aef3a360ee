/*
 * Types the built-in apply course once through the game, with misses, builds the request body the
 * game sends for that run, and hands it to CoreReplay::replay. The run is built in SetUpTestSuite
 * and shared by both tests through a static pointer, so neither may change it; body() rebuilds the
 * bytes from it on each call. One test expects the replay to recompute the values sent and carry
 * the texts, timeline and key log across. The other edits the body's JSON, or sends bytes that are
 * no JSON, and expects a refusal or recomputed values that differ.
 */
#include "registration/corereplay.h"
#include "results/verifiedrequest.h"

#include "typedcourse.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray shippedCourse(const char *name)
{
    // Reads from the source tree's data folder; a file that can't be opened gives an empty array
    // here rather than an error.
    QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/%1.txt").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A built-in course typed through the game with misses, and the body its v2 request sends.
class CoreReplayTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const CourseReplay::Settings settings{.course = QStringLiteral("apply"), .ti = 1, .tu = 1, .inputView = 1};
        played = new TypedCourse(typeCourseAsTypist(shippedCourse("apply"), settings, 9));
        // The name and comment hold a non-ASCII character, '&' and '=', which have meaning in a
        // query, and the first test checks they reach the replay unchanged.
        played->g.strUserName = QStringLiteral("そら&A");
        played->g.strComment = QStringLiteral("a=b");
        played->g.intNetRanking = 1;
    }
    static void TearDownTestSuite() { delete played; }

    static QByteArray body() { return VerifiedRequest::body(played->g, true).value(); }

    static inline TypedCourse *played = nullptr;
};

TEST_F(CoreReplayTest, BuiltInCourseReplaysToTheValuesSent)
{
    ASSERT_TRUE(played->finished);
    const ReplayOutcome outcome = CoreReplay::replay(body());
    // The streamed reason is evaluated only when the assertion fails, so std::get reads the
    // refusal only then.
    ASSERT_TRUE(std::holds_alternative<ReplayedRun>(outcome)) << std::get<ReplayRefusal>(outcome).reason.toStdString();
    const ReplayedRun &run = std::get<ReplayedRun>(outcome);
    // An empty string means every field recomputed from the key log equals the one sent; otherwise
    // it names the first field that differs, as "Point" in the next test.
    EXPECT_EQ(ReplayCheck::firstDifference(run.sent, run.recomputed), QString());
    EXPECT_EQ(run.sent.name, QStringLiteral("そら&A"));
    EXPECT_EQ(run.sent.comment, QStringLiteral("a=b"));
    EXPECT_EQ(run.sent.course, QStringLiteral("apply"));
    EXPECT_EQ(run.sent.allType, played->g.intAllType);
    EXPECT_GT(run.sent.diffType, 0);
    // As many intervals as the run's allType count.
    EXPECT_EQ(qsizetype(run.timeline.intervalsMs.size()), qsizetype(played->g.intAllType));
    EXPECT_FALSE(run.timeline.sentenceShownMs.empty());
    EXPECT_EQ(run.keyLog, played->g.keyLog);
    // The spelling the guides were shaped by is kept beside the log, for the replay.
    EXPECT_EQ(CoreReplay::settingsOf(QStringLiteral("apply"), run.spelling), CourseReplay::Settings::of(played->g));
}

// A body changed after the game wrote it: refused with a reason, or re-played to other
// values than the ones sent.
TEST_F(CoreReplayTest, ChangedBodiesDoNotPass)
{
    const struct
    {
        const char *name;
        std::function<void(QJsonObject &)> change;
        bool refused; // else: re-played, to values other than those sent
    } cases[] = {
        {"other points", [](QJsonObject &o) {
             QJsonObject values = o.value(QStringLiteral("values")).toObject();
             values[QStringLiteral("Point")] = QStringLiteral("99999");
             o[QStringLiteral("values")] = values;
         }, false},
        {"other file", [](QJsonObject &o) { o[QStringLiteral("fileCrc")] = QStringLiteral("12345678"); }, true},
        {"own file", [](QJsonObject &o) {
             QJsonObject values = o.value(QStringLiteral("values")).toObject();
             values[QStringLiteral("Cource")] = QStringLiteral("file");
             o[QStringLiteral("values")] = values;
             o[QStringLiteral("course")] = QStringLiteral("file");
         }, true},
        {"broken log", [](QJsonObject &o) { o[QStringLiteral("keyLog")] = QStringLiteral("AAAA"); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh body, so one edit never carries into the next.
        QJsonObject object = QJsonDocument::fromJson(body()).object();
        c.change(object);
        const ReplayOutcome outcome = CoreReplay::replay(QJsonDocument(object).toJson(QJsonDocument::Compact));
        if (c.refused) {
            ASSERT_TRUE(std::holds_alternative<ReplayRefusal>(outcome));
            EXPECT_FALSE(std::get<ReplayRefusal>(outcome).reason.isEmpty());
        } else {
            ASSERT_TRUE(std::holds_alternative<ReplayedRun>(outcome));
            const ReplayedRun &run = std::get<ReplayedRun>(outcome);
            EXPECT_EQ(ReplayCheck::firstDifference(run.sent, run.recomputed), QStringLiteral("Point"));
        }
    }
    // An empty body, a cut-off object and 5000 bytes of 0xff must each end in a refusal rather
    // than a run.
    for (const QByteArray &junk : {QByteArray(), QByteArray("{"), QByteArray(5000, '\xff')}) {
        const ReplayOutcome outcome = CoreReplay::replay(junk);
        EXPECT_TRUE(std::holds_alternative<ReplayRefusal>(outcome));
    }
}

} // namespace
