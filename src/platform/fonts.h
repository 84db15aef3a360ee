#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The screens name the Japanese Windows fonts; here they are drawn with the IPA Gothic
// faces, the proportional one for "ＭＳ Ｐゴシック" and the fixed one for "ＭＳ ゴシック".
namespace Fonts {

inline const QString kProportionalGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kFixedGothic = QStringLiteral("ＭＳ ゴシック");

// Registers the substitutes; call once after the application object exists.
void installSubstitutes();

// What the player is told when no installed font draws Japanese: one line for the
// terminal, and the message box. Both begin in English, since without such a font the
// Japanese text is boxes as well.
inline const QString kMissingJapaneseFontLine =
    QStringLiteral("Sorakey: no Japanese font is installed, so Japanese text shows as empty boxes; "
                   "install the package fonts-ipafont-gothic (sudo apt install fonts-ipafont-gothic)");
inline const QString kMissingJapaneseFontNotice =
    QStringLiteral("No Japanese font is installed, so Japanese text shows as empty boxes.\n"
                   "Install the package fonts-ipafont-gothic, then start Sorakey again:\n\n"
                   "    sudo apt install fonts-ipafont-gothic\n\n"
                   "日本語のフォントがありません。fonts-ipafont-gothic パッケージを入れてから、"
                   "もう一度起動してください。");

// Decides from the families that the font database lists for Japanese writing whether
// one of them draws it, as drawsJapanese judges a family (asked in order, until one
// does). kMissingJapaneseFontNotice when none does, std::nullopt otherwise.
std::optional<QString> japaneseFontWarning(const QStringList &japaneseFamilies,
                                           const std::function<bool(const QString &family)> &drawsJapanese);

// The same over the installed fonts: one query of the font database, and a look at the
// glyphs of "あ" and "漢" in its families until one has both. Call after the
// application object exists.
std::optional<QString> checkJapaneseFont();

} // namespace Fonts
