/*
 * Checks SavedText::check against a table of typed strings. Each case gives the text after
 * replacements, every refused character once in order, and the replacements flattened into
 * typed-then-saved pairs. The parameterized test compares all three and checks that savable()
 * holds exactly when nothing was refused. A separate test checks fullWidthForm, which gives a
 * full-width counterpart or an empty string.
 */
#include "settings/savedtext.h"

#include "support/casename.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace std::literals;

struct SavedTextCase
{
    const char *name;
    std::u16string_view typed;
    std::u16string_view text;     // with the replacements made
    std::u16string_view refused;  // each refused character once, in order
    // Example: "〜～" stands for one Replacement whose typed is 〜 and saved is ～.
    std::u16string_view replaced; // pairs of typed and saved characters, in order
};

class SavedTextCheck : public testing::TestWithParam<SavedTextCase>
{
};

TEST_P(SavedTextCheck, RefusesOrReplacesWhatDoesNotComeBack)
{
    const SavedTextCase &c = GetParam();
    const SavedText::Outcome outcome = SavedText::check(QStringView(c.typed).toString());
    EXPECT_EQ(outcome.text, QStringView(c.text).toString());
    // Joined with no separator, so only the concatenation is checked and not where one entry ends.
    // An emoji entry is two UTF-16 units.
    EXPECT_EQ(outcome.refused.join(QString()), QStringView(c.refused).toString());
    QString replaced;
    for (const SavedText::Replacement &r : outcome.replaced)
        replaced += r.typed + r.saved;
    EXPECT_EQ(replaced, QStringView(c.replaced).toString());
    // Replacements alone keep the text savable: LookAlikesReplaced expects true, while
    // RefusedAndReplacedTogether expects false because of ¥.
    EXPECT_EQ(outcome.savable(), c.refused.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SavedTextCheck,
    testing::Values(
        SavedTextCase{"Empty", u""sv, u""sv, u""sv, u""sv},
        SavedTextCase{"AsciiAndJapanese", u"sora そら ｿﾗ ①～"sv, u"sora そら ｿﾗ ①～"sv, u""sv, u""sv},
        SavedTextCase{"SecondCodeCharactersComeBack", u"纊≒Ⅰ￢"sv, u"纊≒Ⅰ￢"sv, u""sv, u""sv},
        SavedTextCase{"LookAlikesReplaced", u"〜−¢£¬—‖"sv, u"～－￠￡￢―∥"sv, u""sv,
                      u"〜～−－¢￠£￡¬￢—―‖∥"sv},
        SavedTextCase{"EachReplacementNamedOnce", u"a〜b〜"sv, u"a～b～"sv, u""sv, u"〜～"sv},
        SavedTextCase{"YenAndOverlineRefused", u"¥1‾"sv, u"¥1‾"sv, u"¥‾"sv, u""sv},
        SavedTextCase{"EmojiRefusedOnce", u"😀a😀"sv, u"😀a😀"sv, u"😀"sv, u""sv},
        SavedTextCase{"LoneSurrogates", u"a\xDC00\xD800"sv, u"a\xDC00\xD800"sv, u"\xDC00\xD800"sv, u""sv},
        SavedTextCase{"HighSurrogateBeforeALetter", u"\xD83D" u"a"sv, u"\xD83D" u"a"sv, u"\xD83D"sv, u""sv},
        SavedTextCase{"DroppedTagCharacter", u"a\U000E0001"sv, u"a\U000E0001"sv, u"\U000E0001"sv, u""sv},
        SavedTextCase{"RefusedAndReplacedTogether", u"〜¥"sv, u"～¥"sv, u"¥"sv, u"〜～"sv}),
    caseName);

TEST(SavedText, FullWidthFormOfARefusedCharacter)
{
    EXPECT_EQ(SavedText::fullWidthForm(QStringLiteral("¥")), QStringLiteral("￥"));
    // An empty QString means no full-width form exists.
    EXPECT_EQ(SavedText::fullWidthForm(QStringLiteral("😀")), QString());
    EXPECT_EQ(SavedText::fullWidthForm(QStringLiteral("₩")), QString()); // ￦ has no code either
}

} // namespace
