#pragma once

#include <QString>
#include <QStringView>

// The limits of the two texts a player sends to the net ranking, the nickname and the
// comment. The game holds the player to them before anything is sent, and the ranking
// server refuses a registration that breaks them, in the same words.
//
// Characters are counted as the player sees them: one per code point, so that a
// character written as a surrogate pair counts once. The request travels in Shift-JIS,
// whose characters all lie in the Basic Multilingual Plane, so the server, counting the
// decoded text, counts what the game counted.
//
// Control characters are refused: C0 (U+0000 to U+001F, tab and line breaks among them),
// DEL (U+007F) and C1 (U+0080 to U+009F). They show nothing on a page, or break its
// lines, and no player types them on purpose.
namespace TextLimits {

inline constexpr qsizetype kNicknameMax = 32;
inline constexpr qsizetype kCommentMax = 100;

enum class Text { Nickname, Comment };

// The characters of text, a surrogate pair counted once.
qsizetype characterCount(QStringView text);

bool isControl(char32_t c);

// Where the first control character of text stands (in UTF-16 units), or -1.
qsizetype firstControl(QStringView text);

// The most characters that text may hold.
qsizetype maxCharacters(Text which);

// The part of text that problem() speaks of, in UTF-16 units, for a text box to select:
// the first control character, or the characters beyond the limit; {0, 0} when none.
struct TextPart
{
    qsizetype start = 0;
    qsizetype length = 0;
};
TextPart offendingPart(Text which, QStringView text);

// What is wrong with text as the nickname or the comment, said for the player ("ニック
// ネームは32文字までです（今は40文字です）"); empty when it may be sent.
QString problem(Text which, QStringView text);

} // namespace TextLimits
