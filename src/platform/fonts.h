#pragma once

#include <QString>

// The screens name the Japanese Windows fonts; here they are drawn with the IPA Gothic
// faces, the proportional one for "ＭＳ Ｐゴシック" and the fixed one for "ＭＳ ゴシック".
namespace Fonts {

inline const QString kProportionalGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kFixedGothic = QStringLiteral("ＭＳ ゴシック");

// Registers the substitutes; call once after the application object exists.
void installSubstitutes();

} // namespace Fonts
