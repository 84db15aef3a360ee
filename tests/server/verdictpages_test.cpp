#include "servertesting.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// A stored result of the normal course with a verdict (and a key log unless unverified).
ReceivedResult stored(const QString &name, double point, Verdict verdict, const QString &reason = {})
{
    ReceivedResult r;
    r.submission.name = name;
    r.submission.course = QStringLiteral("normal");
    r.submission.allType = 900;
    r.submission.trueType = 896;
    r.submission.diffType = 4;
    r.submission.parcent = 99.56;
    r.submission.speed = 5;
    r.submission.time = 180;
    r.submission.point = point;
    r.submission.password = QStringLiteral("ABCDEFGH");
    r.submission.comment = QStringLiteral("c-") + name;
    r.submission.version = QStringLiteral("1.5.0");
    r.receivedAtMs = ManualClock::kStartMs;
    r.clientAddress = QStringLiteral("127.0.0.1");
    r.verdict = verdict;
    r.heldReason = reason;
    if (verdict != Verdict::Unverified)
        r.keyLog = QByteArrayLiteral("log");
    return r;
}

// The opening tag of the row that links to name's page, or empty.
QString rowOf(const QString &page, const QString &name)
{
    const QRegularExpression row(QStringLiteral("<tr([^>]*)><td class=\"place\">(\\d+)</td><td><a href=\"/player\\?name=%1\">")
                                     .arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch match = row.match(page);
    return match.hasMatch() ? match.captured(2) + match.captured(1) : QString();
}

class VerdictPagesTest : public HttpTest
{
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        ASSERT_TRUE(store->add(stored(QStringLiteral("kumo"), 500, Verdict::Verified)));
        ASSERT_TRUE(store->add(stored(QStringLiteral("sora"), 900, Verdict::Unverified)));
        ASSERT_TRUE(store->add(stored(QStringLiteral("nise"), 2000, Verdict::Held, QStringLiteral("regular-spacing"))));
        start();
    }
};

// Each row as "place" and its attributes: the verified ranking by default, every
// result but the held ones behind the switch; the kept pages follow a new result.
TEST_F(VerdictPagesTest, RankingShowsVerifiedResultsAndSwitchesToAll)
{
    for (const QByteArray &target : {QByteArray("/ranking"), QByteArray("/ranking?course=normal")}) {
        const QString verified = page(target);
        EXPECT_EQ(rowOf(verified, QStringLiteral("kumo")), QStringLiteral("1 class=\"p1 verified\"")) << target.data();
        EXPECT_TRUE(verified.contains(QStringLiteral("<span class=\"verified-mark\">検証済み</span>")));
        EXPECT_EQ(rowOf(verified, QStringLiteral("sora")), QString()) << target.data();
        EXPECT_FALSE(verified.contains(QStringLiteral("nise"))) << target.data();
        EXPECT_TRUE(verified.contains(QStringLiteral(">未検証の記録も表示</a>")));
    }
    EXPECT_TRUE(page("/ranking?course=normal").contains(QStringLiteral("href=\"/ranking?course=normal&amp;all=1\"")));

    const QString all = page("/ranking?course=normal&all=1");
    EXPECT_EQ(rowOf(all, QStringLiteral("sora")), QStringLiteral("1 class=\"p1\""));
    EXPECT_EQ(rowOf(all, QStringLiteral("kumo")), QStringLiteral("2 class=\"p2 verified\""));
    EXPECT_FALSE(all.contains(QStringLiteral("nise")));
    EXPECT_TRUE(all.contains(QStringLiteral("href=\"/ranking?course=normal\">検証済みの記録だけ表示</a>")));
    // The course tabs keep the switch.
    EXPECT_TRUE(all.contains(QStringLiteral("href=\"/ranking?course=mania&amp;all=1\"")));

    // Both pages were kept; a new verified result shows on both.
    ASSERT_TRUE(store->add(stored(QStringLiteral("ame"), 700, Verdict::Verified)));
    EXPECT_EQ(rowOf(page("/ranking?course=normal"), QStringLiteral("ame")), QStringLiteral("1 class=\"p1 verified\""));
    EXPECT_EQ(rowOf(page("/ranking?course=normal&all=1"), QStringLiteral("ame")),
              QStringLiteral("2 class=\"p2 verified\""));
    // A held one on neither.
    ASSERT_TRUE(store->add(stored(QStringLiteral("nise2"), 3000, Verdict::Held, QStringLiteral("too-fast"))));
    EXPECT_FALSE(page("/ranking?course=normal").contains(QStringLiteral("nise2")));
    EXPECT_FALSE(page("/ranking?course=normal&all=1").contains(QStringLiteral("nise2")));
}

TEST_F(VerdictPagesTest, PlayerPageShowsAHeldResultWithItsReason)
{
    ASSERT_TRUE(store->add(stored(QStringLiteral("nise"), 400, Verdict::Verified)));
    ASSERT_TRUE(store->add(stored(QStringLiteral("nise"), 300, Verdict::Unverified)));
    const QString player = page("/player?name=nise");
    EXPECT_TRUE(player.contains(QStringLiteral("<tr class=\"held\">")));
    EXPECT_TRUE(player.contains(QStringLiteral("保留：キーの間隔が機械のように一定です")));
    EXPECT_TRUE(player.contains(QStringLiteral("<tr class=\"verified\">")));
    EXPECT_TRUE(player.contains(QStringLiteral("<td class=\"verdict\">未検証</td>")));
}

// The game reports a result twice, in fourteen fields and then with its key log: the
// player's page shows it once, with the verdict of its re-play. An unverified result
// alone, or another one, stays.
TEST_F(VerdictPagesTest, PlayerPageShowsAReplayedResultOnce)
{
    const auto verdicts = [this](const char *name) {
        const QString player = page(QByteArray("/player?name=") + name);
        static const QRegularExpression cell(QStringLiteral("<td class=\"verdict\">(?:<span[^>]*>)?([^<：]*)"));
        QStringList found;
        for (auto it = cell.globalMatch(player); it.hasNext();)
            found.append(it.next().captured(1));
        return found;
    };
    ReceivedResult twin = stored(QStringLiteral("futago"), 800, Verdict::Unverified);
    ASSERT_TRUE(store->add(twin));
    twin.verdict = Verdict::Verified;
    twin.keyLog = QByteArrayLiteral("log");
    twin.receivedAtMs += 300;
    ASSERT_TRUE(store->add(twin));
    EXPECT_EQ(verdicts("futago"), QStringList{QStringLiteral("検証済み")});

    // Held after its re-play: shown held, once.
    ReceivedResult held = stored(QStringLiteral("ayashii"), 800, Verdict::Unverified);
    ASSERT_TRUE(store->add(held));
    held.verdict = Verdict::Held;
    held.heldReason = QStringLiteral("too-fast");
    held.keyLog = QByteArrayLiteral("log");
    ASSERT_TRUE(store->add(held));
    EXPECT_EQ(verdicts("ayashii"), QStringList{QStringLiteral("保留")});

    // Other points, or a key log much later: two results.
    ReceivedResult other = stored(QStringLiteral("betsu"), 800, Verdict::Unverified);
    ASSERT_TRUE(store->add(other));
    other.verdict = Verdict::Verified;
    other.keyLog = QByteArrayLiteral("log");
    other.submission.point = 801;
    ASSERT_TRUE(store->add(other));
    other.submission.point = 800;
    other.receivedAtMs += 11 * 60 * 1000;
    ASSERT_TRUE(store->add(other));
    EXPECT_EQ(verdicts("betsu").size(), 3);
}

TEST_F(VerdictPagesTest, HomePageExplainsTheThreeStates)
{
    const QString home = page("/");
    for (const char16_t *state : {u"<strong>検証済み</strong>", u"<strong>保留</strong>", u"<strong>未検証</strong>"})
        EXPECT_TRUE(home.contains(QString::fromUtf16(state))) << QString::fromUtf16(state).toStdString();
}

} // namespace
