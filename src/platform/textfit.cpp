#include "textfit.h"

#include <QFontMetricsF>

#include <algorithm>

namespace TextFit {

namespace {

constexpr double kSmallestPointSize = 6.0;
constexpr double kStep = 0.95;

} // namespace

QFont fittingFont(const QFont &font, const QString &text, int width)
{
    QFont fitted = font;
    const qreal advance = QFontMetricsF(fitted).horizontalAdvance(text);
    if (advance <= width || fitted.pointSizeF() <= kSmallestPointSize)
        return fitted;
    // The text's width grows about in proportion to the point size, so the size is taken
    // from the first measurement straight away, at the step below the proportional one;
    // a long text is then measured a few times instead of at every step.
    qreal size = fitted.pointSizeF();
    const qreal proportional = size * width / advance;
    while (size > proportional && size > kSmallestPointSize)
        size = std::max(kSmallestPointSize, size * kStep);
    fitted.setPointSizeF(size);
    while (fitted.pointSizeF() > kSmallestPointSize && QFontMetricsF(fitted).horizontalAdvance(text) > width)
        fitted.setPointSizeF(std::max(kSmallestPointSize, fitted.pointSizeF() * kStep));
    return fitted;
}

} // namespace TextFit
