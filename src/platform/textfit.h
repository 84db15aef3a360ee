#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

// Text that must be seen whole in a fixed width: a sentence, its guide, the rank.
namespace TextFit {

// font itself when text fits in width pixels; otherwise the same font made smaller,
// step by step, until it does (never below a size that can still be read).
QFont fittingFont(const QFont &font, const QString &text, int width);

// Where to break text into two lines so that the wider line is as narrow as it can be:
// the index of the second line's first character. A break after a blank or a
// punctuation mark (、。！？…) is preferred when its wider line is wider by at most 15%
// of the whole text.
// No break leaves a closing mark at the start of a line or an opening one at the end,
// nor splits a surrogate pair. 0 when the text has no place to break.
qsizetype twoLineBreak(const QString &text, const QFontMetricsF &metrics);

// A text fitted to a box: its font and, when it wraps, where its second line begins.
struct Lines
{
    QFont font;
    qsizetype secondLineAt = 0; // 0: one line
};

// The text on one line in fittingFont while that keeps at least smallestOneLinePoints;
// below that, on two lines broken at twoLineBreak, at the largest step that fits both in
// width and two line spacings in height, when that is larger than the one line's font.
Lines fitInLines(const QFont &font, const QString &text, int width, int height, double smallestOneLinePoints);

} // namespace TextFit
