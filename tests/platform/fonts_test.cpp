#include "platform/fonts.h"
#include "support/casename.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct FontCase
{
    const char *name;
    QStringList japaneseFamilies;      // as the font database lists them
    QStringList drawing;               // those of them that have the glyphs
    bool warns;
    QStringList asked;                 // the families looked at, in order
};

class JapaneseFont : public testing::TestWithParam<FontCase>
{
};

// The player is warned only when no family draws Japanese; the families are looked at
// in order until one does, so that the start-up opens no more fonts than it needs.
TEST_P(JapaneseFont, WarnsOnlyWhenNoFamilyDrawsIt)
{
    const FontCase &c = GetParam();
    QStringList asked;
    const std::optional<QString> warning = Fonts::japaneseFontWarning(c.japaneseFamilies, [&](const QString &family) {
        asked.append(family);
        return c.drawing.contains(family);
    });
    EXPECT_EQ(warning.has_value(), c.warns);
    if (warning) {
        EXPECT_EQ(*warning, Fonts::kMissingJapaneseFontNotice);
    }
    EXPECT_EQ(asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, JapaneseFont,
    testing::Values(FontCase{"NoJapaneseFamily", {}, {}, true, {}},
                    FontCase{"ListedFamilyWithoutTheGlyphs", {QStringLiteral("Kana Only")}, {}, true,
                             {QStringLiteral("Kana Only")}},
                    FontCase{"SecondFamilyDraws", {QStringLiteral("Kana Only"), QStringLiteral("IPAGothic")},
                             {QStringLiteral("IPAGothic")}, false,
                             {QStringLiteral("Kana Only"), QStringLiteral("IPAGothic")}},
                    FontCase{"FirstFamilyEndsTheLook", {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")},
                             {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")}, false,
                             {QStringLiteral("IPAPGothic")}}),
    caseName);

// The warning must be readable where Japanese is not: the terminal's line and the part
// of the message box before its Japanese are plain ASCII, which every font draws, and
// name the package to install.
TEST(JapaneseFontWarning, IsReadableWithoutJapaneseAndNamesThePackage)
{
    const auto isAscii = [](const QString &text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x7F; });
    };
    const QString &line = Fonts::kMissingJapaneseFontLine;
    EXPECT_TRUE(isAscii(line));
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    EXPECT_TRUE(line.contains(QStringLiteral("fonts-ipafont-gothic")));

    const QString &notice = Fonts::kMissingJapaneseFontNotice;
    const qsizetype japanese = notice.indexOf(QStringLiteral("日本語"));
    ASSERT_GT(japanese, 0);
    EXPECT_TRUE(isAscii(notice.first(japanese)));
    EXPECT_TRUE(notice.first(japanese).contains(QStringLiteral("sudo apt install fonts-ipafont-gothic")));
}

// The fonts the game is built for (fonts-ipafont-gothic) are found in the real database.
TEST(JapaneseFontWarning, NoneWithTheIpaFonts)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("IPAPGothic")));
    EXPECT_EQ(Fonts::checkJapaneseFont(), std::nullopt);
}

} // namespace
