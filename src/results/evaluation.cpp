/*
 * Turns a course's counters into its speed, points and accuracy, picks a rank from an ordered
 * table, and builds the result text and check code from the same figures. evaluate runs these in
 * order: the figures first, since the rank, the plus marks, the code and the text all read them,
 * then the code, since the text prints it. evaluateCourse wraps evaluate for Globals, copying the
 * outcome back and recording the clock it read.
 */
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

// Order decides the outcome: a speed of 12 with wrong keys still gets SS, and S for no wrong key
// is only reached below 10 keys per second, with plus marks counted from 10, so a flawless 4 keys
// per second gets a bare S.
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

const RankRow &rankRow(const CourseFigures &f, bool anyWrongKey)
{
    for (const RankRow &row : kRankTable) {
        switch (row.condition) {
        case RankRow::Condition::SpeedAtLeast:
            if (f.sngSpeed >= row.threshold)
                return row;
            break;
        case RankRow::Condition::NoWrongKey:
            if (!anyWrongKey)
                return row;
            break;
        case RankRow::Condition::AccuracyAbove:
            if (f.sngParcent > row.threshold)
                return row;
            break;
        case RankRow::Condition::Always:
            return row;
        }
    }
    return kRankTable.back();
}

int correctKeys(const CourseCounters &c)
{
    return int(c.intAllType) - int(c.intDiffType);
}

double seconds(const CourseCounters &c)
{
    return double(c.lngTime) / 100.0;
}

// Keys per second, all keys counted, to two decimals.
float speed(const CourseCounters &c)
{
    // lngTime is in hundredths: 300 keys over 6000 give 300 / 60 s = 5.00 keys per second.
    if (c.lngTime <= 0)
        return 0.0f;
    return float(NumberText::roundHalfAway(double(c.intAllType) / seconds(c), 2));
}

// Accuracy in percent: the two-decimal text of the ratio read back as a float.
float accuracy(const CourseCounters &c)
{
    if (c.intAllType == 0)
        return 0.0f;
    const double percent = double(correctKeys(c)) / double(c.intAllType) * 100.0;
    // 200 keys with 3 wrong give 98.5, written "98.50" and read back as 98.5f, so the float holds
    // what the two-decimal text shows.
    const QByteArray text = NumberText::formatTwoDecimals(percent).toLatin1();
    float value = 0.0f;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

qint16 saturateTo16(double v)
{
    // Clamped before the cast, since converting a double outside the qint16 range is undefined.
    return qint16(std::clamp(v, -32768.0, 32767.0));
}

QString resultText(const CourseCounters &c, const CourseFigures &f, QStringView comment,
                   const std::optional<QString> &code)
{
    const QStringList lines{
        QStringLiteral("タイプ総数：%1打").arg(c.intAllType),
        QStringLiteral("正打数：%1打").arg(correctKeys(c)),
        QStringLiteral("誤打数：%1打").arg(c.intDiffType),
        QStringLiteral("正解率：%1%").arg(NumberText::single(f.sngParcent)),
        QStringLiteral("タイプ速度：%1[打/sec]").arg(NumberText::single(f.sngSpeed)),
        QStringLiteral("タイプタイム：%1[sec]").arg(NumberText::dbl(seconds(c))),
        QStringLiteral("コメント：") + comment.toString(),
        QStringLiteral("点数：%1").arg(NumberText::single(f.sngPoint)),
        QStringLiteral("パスワード：") + code.value_or(kNoCheckCodeText),
    };
    return lines.join(QLatin1Char('\n'));
}

// The rank letters of row and the plus marks of the speed above its base.
QString rankText(const RankRow &row, const CourseFigures &f)
{
    QString rank = row.letters.toString();
    const float aboveBase = f.sngSpeed - float(row.plusBase);
    // The speed above the row's base is rounded half to even: 12.5 in SS leaves 2.5, rounded to 2,
    // giving "SS++"; 14.6 leaves 4.6, rounded to 5, giving "SS+5".
    RankStrPlus(rank, saturateTo16(NumberText::roundHalfEven(double(aboveBase))));
    return rank;
}

} // namespace

QString rankOfFigures(const CourseFigures &figures, bool anyWrongKey)
{
    return rankText(rankRow(figures, anyWrongKey), figures);
}

void RankStrPlus(QString &strRank, qint16 intCount)
{
    if (intCount > 3)
        strRank += QLatin1Char('+') + QString::number(intCount);
    else if (intCount >= 1)
        strRank += QString(intCount, QLatin1Char('+'));
}

std::optional<QString> checkCode(const CourseCounters &c, const CourseFigures &f)
{
    const auto parcent = NumberText::roundHalfEvenTo<qint32>(double(f.sngParcent));
    const auto speed = NumberText::roundHalfEvenTo<qint16>(double(f.sngSpeed));
    const auto secs = NumberText::roundHalfEvenTo<qint32>(seconds(c));
    const auto points = NumberText::roundHalfEvenTo<qint16>(double(f.sngPoint));
    // Any figure whose rounding does not fit its type leaves no code, and the result text then
    // shows kNoCheckCodeText in its place.
    if (!parcent || !speed || !secs || !points)
        return std::nullopt;

    const std::array<qint64, 7> values{c.intAllType, correctKeys(c), c.intDiffType,
                                       *parcent,     *speed,         *secs,
                                       *points};
    QString code;
    qint64 remainderSum = 0;
    for (const qint64 v : values) {
        const qint64 r = v % 26; // takes the sign of v: a negative value gives a code below 'A'
        remainderSum += r;
        // Each value gives one letter from its remainder by 26 above 'A': 300 keys give 300 % 26 =
        // 14, the letter 'O'.
        code += QChar(char16_t(65 + r));
    }
    // The eighth letter is the rounded mean of the seven remainders, moved up by 65 into the same
    // range of letters.
    code += QChar(char16_t(std::lround(double(remainderSum) / 7.0 + 65.0)));
    return code;
}

CourseFigures evaluateFigures(const CourseCounters &counters)
{
    CourseFigures f;
    f.sngSpeed = speed(counters);
    // Correct keys minus ten points for every wrong key, times the speed. Worked out in
    // 32 bits: more than 3276 wrong keys would not fit in 16.
    const int basePoints = correctKeys(counters) - 10 * int(counters.intDiffType);
    // 200 keys with 3 wrong give 197 - 30 = 167 base points, times a speed of 5 is 835; many wrong
    // keys make the points negative.
    f.sngPoint = float(basePoints) * f.sngSpeed;
    f.sngParcent = accuracy(counters);
    return f;
}

CourseResult evaluate(const CourseCounters &counters)
{
    CourseResult result;
    result.figures = evaluateFigures(counters);
    const CourseFigures &f = result.figures;

    const RankRow &row = rankRow(f, counters.intDiffType != 0);
    result.strRank = rankText(row, f);

    result.checkCode = checkCode(counters, f);
    result.strResult = resultText(counters, f, row.comment, result.checkCode);
    return result;
}

CourseCounters countersOf(const Globals &g)
{
    return {g.intAllType, g.intDiffType, g.lngTime};
}

CourseFigures figuresOf(const Globals &g)
{
    return {g.sngSpeed, g.sngPoint, g.sngParcent};
}

CourseCounters evaluatedCountersOf(const Globals &g)
{
    return {g.intAllType, g.intDiffType, g.evaluatedTime};
}

CourseResult evaluateCourse(Globals &g)
{
    CourseResult result = evaluate(countersOf(g));
    g.sngSpeed = result.figures.sngSpeed;
    g.sngPoint = result.figures.sngPoint;
    g.sngParcent = result.figures.sngParcent;
    g.strRank = result.strRank;
    g.strResult = result.strResult;
    // Recording the clock read here lets evaluatedCountersOf give the clock of the shown result
    // even if lngTime changes afterwards.
    g.evaluatedTime = g.lngTime;
    return result;
}
