/*
 * Checks the text and JSON reports built by analyse from run records made with RunBuilder. The
 * text report must state totals, ranked units, confusions and per-course progress. The JSON report
 * must list units in ranking order.
 */
#include "history/report.h"
#include "runbuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace History;
using namespace Qt::StringLiterals;

namespace {

// Two finished normal-course runs. Every つ has a wrong y after its t, each ぬ a wrong m first, and
// か is always clean. The first run scores 120 and the second 90.
std::vector<RunRecord> history()
{
    const QDateTime day(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    return {
        RunBuilder()
            .sentence(800)
            .repeat(12, u"つ"_s, u"tu"_s, 100, {{1, u'y'}})
            .repeat(12, u"か"_s, u"ka"_s, 100)
            .repeat(3, u"ぬ"_s, u"nu"_s, 100, {{0, u'm'}})
            .finished(120, day)
            .build(),
        RunBuilder().sentence(800).repeat(12, u"か"_s, u"ka"_s, 100).finished(90, day.addDays(1)).build(),
    };
}

TEST(ReportText, RanksCertainUnitsNamesConfusionsAndRuns)
{
    const QString text = reportText(analyse(history()));
    // The 93 keys are 12 × 3 for つ (two keys plus the miss), 12 × 2 for か and 3 × 3 for ぬ in the
    // first run, plus 24 in the second. Every key waits 100 ms except each sentence's first, which
    // waits 800 ms.
    EXPECT_TRUE(text.contains(u"記録: 2 回, 93 打鍵, ふだんの 1 打 100 ms\n"_s)) << text.toStdString();
    // Each of the twelve つ carried a wrong key, so its miss rate is 100%.
    EXPECT_TRUE(text.contains(u"  1. 「つ」 ミス 100.0%"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"  2. 「か」"_s)) << text.toStdString();
    // ぬ, typed three times, is counted but not ranked.
    EXPECT_FALSE(text.contains(u". 「ぬ」"_s)) << text.toStdString();
    // The one unit under ten typings is ぬ.
    EXPECT_TRUE(text.contains(u"ほかに 1 個の音は打った回数がまだ 10 回未満"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"「つ」で t の次に u ではなく y を打ちがち (12 回)"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"「ぬ」を打つとき n ではなく m を打ちがち (3 回)"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"normal: 2 回"_s)) << text.toStdString();
    // Both runs are on the normal course, so only the 120-point run is marked.
    EXPECT_EQ(text.count(u"★自己ベスト"_s), 1) << text.toStdString();
}

TEST(ReportText, NoCorrectKeyNoPaceNoConfusionSaysSo)
{
    RunRecord run = RunBuilder().sentence().unit(u"か"_s, u"k"_s, 100, {{0, u'l'}}).build();
    // This drops the correct k, leaving only the wrong l, so the pace part of the totals line is
    // absent.
    run.keys.pop_back(); // left with Escape after the wrong key
    const std::vector runs{run};
    const QString text = reportText(analyse(runs));
    EXPECT_TRUE(text.startsWith(u"記録: 1 回, 1 打鍵\n"_s)) << text.toStdString();

    const QString empty = reportText(analyse(std::vector{RunBuilder().sentence().unit(u"か"_s, u"ka"_s, 100).build()}));
    EXPECT_TRUE(empty.contains(u"よくある打ち間違い\n  ありません"_s)) << empty.toStdString();
}

TEST(ReportText, HistoryWithoutRankOrCompletedRunSaysSo)
{
    const std::vector runs{RunBuilder().sentence().unit(u"か"_s, u"ka"_s, 100, {{0, u'l'}}).build()};
    const QString text = reportText(analyse(runs));
    // After the wrong first key of the sentence, k and a come 100 ms apart.
    EXPECT_TRUE(text.contains(u"記録: 1 回, 3 打鍵, ふだんの 1 打 100 ms\n"_s)) << text.toStdString();
    // Ranking is unknown because か was typed only once, and the run was never finished.
    EXPECT_TRUE(text.contains(u"まだわかりません"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"最後まで終えたコースはまだありません"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"「か」を打つとき k ではなく l を打ちがち (1 回)"_s)) << text.toStdString();
}

TEST(ReportJson, UnitsInRankingOrderWithUncertainLast)
{
    const QJsonObject root = QJsonDocument::fromJson(reportJson(analyse(history()))).object();
    const QJsonArray units = root[u"units"_s].toArray();
    // ぬ is still listed, but last and marked uncertain.
    ASSERT_EQ(units.size(), 3);
    EXPECT_EQ(units[0].toObject()[u"unit"_s].toString(), u"つ"_s);
    EXPECT_FALSE(units[0].toObject()[u"uncertain"_s].toBool());
    EXPECT_EQ(units[2].toObject()[u"unit"_s].toString(), u"ぬ"_s);
    EXPECT_TRUE(units[2].toObject()[u"uncertain"_s].toBool());
    const QJsonObject normal = root[u"progress"_s].toArray()[0].toObject();
    EXPECT_DOUBLE_EQ(normal[u"best"_s].toDouble(), 120);
    // The start time is written in ISO form in UTC.
    EXPECT_EQ(normal[u"runs"_s].toArray()[0].toObject()[u"startedAt"_s].toString(), u"2026-12-01T09:00:00Z"_s);
}

} // namespace
