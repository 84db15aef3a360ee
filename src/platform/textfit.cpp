#include "textfit.h"

#include <QFontMetricsF>

#include <algorithm>
#include <vector>

namespace TextFit {

namespace {

constexpr double kSmallestPointSize = 6.0;
constexpr double kStep = 0.95;
// How much wider, as a share of the whole text, the wider line of a break at the end of
// a phrase may be than that of the most even break, and still be taken.
constexpr double kPhraseBreakAllowance = 0.15;

// Marks that never begin a line, and those that never end one.
bool closes(QChar c)
{
    static const QString marks = QStringLiteral("、。，．・：；！？）」』】〕｝〉》ー〜…‥ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ,.!?:;)]}");
    return marks.contains(c);
}

bool opens(QChar c)
{
    static const QString marks = QStringLiteral("（「『【〔｛〈《([{");
    return marks.contains(c);
}

// A good place to break: after a blank or a mark that ends a phrase.
bool endsPhrase(QChar c)
{
    static const QString marks = QStringLiteral("、。，．！？」』）…,.!?;:");
    return c.isSpace() || marks.contains(c);
}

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

qsizetype twoLineBreak(const QString &text, const QFontMetricsF &metrics)
{
    // The lines' widths from each character's advance: close enough to choose the break,
    // and one measurement a character instead of one a candidate.
    const qsizetype n = text.size();
    std::vector<qreal> before(size_t(n) + 1, 0.0);
    for (qsizetype i = 0; i < n; ++i) {
        qreal advance = 0;
        if (text.at(i).isHighSurrogate() && i + 1 < n)
            advance = metrics.horizontalAdvance(text.mid(i, 2));
        else if (!text.at(i).isLowSurrogate())
            advance = metrics.horizontalAdvance(text.at(i));
        before[size_t(i) + 1] = before[size_t(i)] + advance;
    }
    const qreal total = before[size_t(n)];

    qsizetype best = 0;
    qreal bestWidth = 0;
    qsizetype bestPhrase = 0;
    qreal bestPhraseWidth = 0;
    for (qsizetype i = 1; i < n; ++i) {
        const QChar last = text.at(i - 1);
        const QChar next = text.at(i);
        if (next.isLowSurrogate() || closes(next) || opens(last))
            continue;
        const qreal wider = std::max(before[size_t(i)], total - before[size_t(i)]);
        if (best == 0 || wider < bestWidth) {
            best = i;
            bestWidth = wider;
        }
        if (endsPhrase(last) && (bestPhrase == 0 || wider < bestPhraseWidth)) {
            bestPhrase = i;
            bestPhraseWidth = wider;
        }
    }
    if (bestPhrase != 0 && bestPhraseWidth <= bestWidth + total * kPhraseBreakAllowance)
        return bestPhrase;
    return best;
}

Lines fitInLines(const QFont &font, const QString &text, int width, int height, double smallestOneLinePoints)
{
    const QFont oneLine = fittingFont(font, text, width);
    if (oneLine.pointSizeF() >= smallestOneLinePoints)
        return {oneLine, 0};
    const qsizetype at = twoLineBreak(text, QFontMetricsF(font));
    if (at == 0)
        return {oneLine, 0};
    const QFont first = fittingFont(font, text.left(at), width);
    const QFont second = fittingFont(font, text.mid(at), width);
    QFont twoLines = first.pointSizeF() <= second.pointSizeF() ? first : second;
    while (twoLines.pointSizeF() > kSmallestPointSize && 2 * QFontMetricsF(twoLines).lineSpacing() > height)
        twoLines.setPointSizeF(std::max(kSmallestPointSize, twoLines.pointSizeF() * kStep));
    if (twoLines.pointSizeF() <= oneLine.pointSizeF())
        return {oneLine, 0};
    return {twoLines, at};
}

} // namespace TextFit
