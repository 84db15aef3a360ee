#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>

namespace Fonts {

void installSubstitutes()
{
    QFont::insertSubstitution(kProportionalGothic, QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(kFixedGothic, QStringLiteral("IPAGothic"));
}

std::optional<QString> japaneseFontWarning(const QStringList &japaneseFamilies,
                                           const std::function<bool(const QString &family)> &drawsJapanese)
{
    if (std::any_of(japaneseFamilies.begin(), japaneseFamilies.end(), drawsJapanese))
        return std::nullopt;
    return kMissingJapaneseFontNotice;
}

std::optional<QString> checkJapaneseFont()
{
    // A family listed for Japanese could still lack the kanji (a kana-only face); the
    // glyphs of the family itself are looked at, without the fallback to other fonts.
    const auto drawsJapanese = [](const QString &family) {
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetrics metrics(font);
        return metrics.inFontUcs4(U'あ') && metrics.inFontUcs4(U'漢');
    };
    return japaneseFontWarning(QFontDatabase::families(QFontDatabase::Japanese), drawsJapanese);
}

} // namespace Fonts
