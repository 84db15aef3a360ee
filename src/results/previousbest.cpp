#include "previousbest.h"

#include "numbertext.h"

QString personalBestLine(const PreviousBest &previous, float points)
{
    if (!previous.point)
        return QStringLiteral("自己ベスト：なし（このコースの初めての記録です）");
    const float best = *previous.point;
    if (!(points > best))
        return QStringLiteral("自己ベスト：%1").arg(NumberText::single(best));
    // Points carry at most two decimals (keys times a two-decimal speed); the gain is
    // shown as the result text shows points, without the float's noise.
    const double gain = NumberText::roundHalfAway(double(points) - double(best), 2);
    return QStringLiteral("自己ベスト更新！ +%1（これまでの自己ベスト：%2）")
        .arg(NumberText::dbl(gain), NumberText::single(best));
}
