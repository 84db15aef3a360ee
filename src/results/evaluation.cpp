#include "evaluation.h"

#include "numbertext.h"

#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>

namespace {

// One grade of the rank table. The first row whose condition holds gives the rank.
struct RankRow
{
    enum class Condition { SpeedAtLeast, NoWrongKey, AccuracyAbove, Always };

    Condition condition;
    float threshold;
    QStringView letters;
    int plusBase; // the plus marks count the speed above this
    QStringView comment;
};

constexpr std::array kRankTable{
    RankRow{RankRow::Condition::SpeedAtLeast, 30, u"SSSS", 30, u"ついに見つけた・・・　あなたは神だ！"},
    RankRow{RankRow::Condition::SpeedAtLeast, 20, u"SSS", 20, u"おぉ！！あなたはタイピングのプロだ！！"},
    RankRow{RankRow::Condition::SpeedAtLeast, 10, u"SS", 10, u"すばらしい！！あなたはプロ並みのタイピング力だ！！"},
    RankRow{RankRow::Condition::NoWrongKey, 0, u"S", 10, u"パーフェクト！　正確さも採点の重要な要素の1つです"},
    RankRow{RankRow::Condition::SpeedAtLeast, 5, u"A", 5, u"速く打てています。練習するとさらに伸びますよ＾＾"},
    RankRow{RankRow::Condition::SpeedAtLeast, 3, u"B", 3, u"速度は凡人並みです。これから大幅に伸びますよ。"},
    RankRow{RankRow::Condition::AccuracyAbove, 70, u"C", 3, u"タイプミスを減らせるようにがんばりましょう。"},
    RankRow{RankRow::Condition::AccuracyAbove, 30, u"D", 3, u"かなりタイプミスが多いです。がんばれ！！"},
    RankRow{RankRow::Condition::Always, 0, u"E", 3, u"調子がかなり悪かったようですね・・・"},
};

const RankRow &rankRow(const Globals &g)
{
    for (const RankRow &row : kRankTable) {
        switch (row.condition) {
        case RankRow::Condition::SpeedAtLeast:
            if (g.sngSpeed >= row.threshold)
                return row;
            break;
        case RankRow::Condition::NoWrongKey:
            if (g.intDiffType == 0)
                return row;
            break;
        case RankRow::Condition::AccuracyAbove:
            if (g.sngParcent > row.threshold)
                return row;
            break;
        case RankRow::Condition::Always:
            return row;
        }
    }
    return kRankTable.back();
}

int correctKeys(const Globals &g)
{
    return int(g.intAllType) - int(g.intDiffType);
}

double seconds(const Globals &g)
{
    return double(g.lngTime) / 100.0;
}

// Keys per second, all keys counted, to two decimals.
float speed(const Globals &g)
{
    if (g.lngTime <= 0)
        return 0.0f;
    return float(NumberText::roundHalfAway(double(g.intAllType) / seconds(g), 2));
}

// Accuracy in percent: the two-decimal text of the ratio read back as a float.
float accuracy(const Globals &g)
{
    if (g.intAllType == 0)
        return 0.0f;
    const double percent = double(correctKeys(g)) / double(g.intAllType) * 100.0;
    const QByteArray text = NumberText::formatTwoDecimals(percent).toLatin1();
    float value = 0.0f;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

qint16 saturateTo16(double v)
{
    return qint16(std::clamp(v, -32768.0, 32767.0));
}

QString resultText(const Globals &g, QStringView comment, const std::optional<QString> &code)
{
    const QStringList lines{
        QStringLiteral("タイプ総数：%1打").arg(g.intAllType),
        QStringLiteral("正打数：%1打").arg(correctKeys(g)),
        QStringLiteral("誤打数：%1打").arg(g.intDiffType),
        QStringLiteral("正解率：%1%").arg(NumberText::single(g.sngParcent)),
        QStringLiteral("タイプ速度：%1[打/sec]").arg(NumberText::single(g.sngSpeed)),
        QStringLiteral("タイプタイム：%1[sec]").arg(NumberText::dbl(seconds(g))),
        QStringLiteral("コメント：") + comment.toString(),
        QStringLiteral("点数：%1").arg(NumberText::single(g.sngPoint)),
        QStringLiteral("パスワード：") + code.value_or(kNoCheckCodeText),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void RankStrPlus(QString &strRank, qint16 intCount)
{
    if (intCount > 3)
        strRank += QLatin1Char('+') + QString::number(intCount);
    else if (intCount >= 1)
        strRank += QString(intCount, QLatin1Char('+'));
}

std::optional<QString> checkCode(const Globals &g)
{
    const auto parcent = NumberText::roundHalfEvenTo<qint32>(double(g.sngParcent));
    const auto speed = NumberText::roundHalfEvenTo<qint16>(double(g.sngSpeed));
    const auto secs = NumberText::roundHalfEvenTo<qint32>(seconds(g));
    const auto points = NumberText::roundHalfEvenTo<qint16>(double(g.sngPoint));
    if (!parcent || !speed || !secs || !points)
        return std::nullopt;

    const std::array<qint64, 7> values{g.intAllType, correctKeys(g), g.intDiffType,
                                       *parcent,     *speed,         *secs,
                                       *points};
    QString code;
    qint64 remainderSum = 0;
    for (const qint64 v : values) {
        const qint64 r = v % 26; // takes the sign of v: a negative value gives a code below 'A'
        remainderSum += r;
        code += QChar(char16_t(65 + r));
    }
    code += QChar(char16_t(std::lround(double(remainderSum) / 7.0 + 65.0)));
    return code;
}

EvaluationResult evaluateCourse(Globals &g)
{
    g.sngSpeed = speed(g);
    // Correct keys minus ten points for every wrong key, times the speed. Worked out in
    // 32 bits: more than 3276 wrong keys would not fit in 16.
    const int basePoints = correctKeys(g) - 10 * int(g.intDiffType);
    g.sngPoint = float(basePoints) * g.sngSpeed;
    g.sngParcent = accuracy(g);

    const RankRow &row = rankRow(g);
    g.strRank = row.letters.toString();
    const float aboveBase = g.sngSpeed - float(row.plusBase);
    RankStrPlus(g.strRank, saturateTo16(NumberText::roundHalfEven(double(aboveBase))));

    EvaluationResult result;
    result.checkCode = checkCode(g);
    g.strResult = resultText(g, row.comment, result.checkCode);
    return result;
}
