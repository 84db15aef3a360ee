#pragma once

#include <QFont>
#include <QString>

// Text that must be seen whole in a fixed width: a sentence, its guide, the rank.
namespace TextFit {

// font itself when text fits in width pixels; otherwise the same font made smaller,
// step by step, until it does (never below a size that can still be read).
QFont fittingFont(const QFont &font, const QString &text, int width);

} // namespace TextFit
