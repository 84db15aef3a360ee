#include "textfit.h"

#include <QFontMetricsF>

namespace TextFit {

namespace {

constexpr double kSmallestPointSize = 6.0;
constexpr double kStep = 0.95;

} // namespace

QFont fittingFont(const QFont &font, const QString &text, int width)
{
    QFont fitted = font;
    while (fitted.pointSizeF() > kSmallestPointSize && QFontMetricsF(fitted).horizontalAdvance(text) > width)
        fitted.setPointSizeF(std::max(kSmallestPointSize, fitted.pointSizeF() * kStep));
    return fitted;
}

} // namespace TextFit
