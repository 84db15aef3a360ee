/*
 * Builds the answer pages the game receives after a registration request, as Shift-JIS bytes. Each
 * public function supplies a title, a body text and, for registered and refused, one extra head
 * line: a meta element named by a RankingAnswer constant. page() places these in one fixed HTML
 * frame and passes the whole text through encode(). encode() tries to convert the whole page at
 * once, and only when that fails does it convert character by character, replacing the characters
 * Shift-JIS cannot hold.
 */
#include "pages/gameanswer.h"

#include "registration/courses.h"
#include "pages/html.h"

#include "common/shiftjis.h"
#include "results/rankinganswer.h"

namespace GameAnswer {

namespace {

// extraHead: more lines for the head, each ending in a line feed.
QByteArray page(const QString &title, const QString &text, const QString &extraHead = QString())
{
    // %3 (extraHead) comes before the title so the extra meta lines stay in the head. Only the
    // title is escaped here, so callers must escape text themselves. The three-argument arg()
    // fills %1 to %3 in a single pass, so a "%2" inside the title is never substituted again.
    return encode(QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"Shift_JIS\">\n"
                                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                                 "%3<title>%1 - Sorakey</title>\n"
                                 "<style>body{font-family:sans-serif;margin:2rem;color:#17324d;background:#e3f0ff}"
                                 "h1{color:#1f6fd1;font-size:1.4rem}</style>\n</head>\n<body>\n<h1>%1</h1>\n"
                                 "<p>%2</p>\n</body>\n</html>\n")
                      .arg(Html::escape(title), text, extraHead));
}

} // namespace

QByteArray registered(const Submission &s, int place)
{
    const CourseInfo *course = Courses::find(s.course);
    // An unknown course falls back to its raw name, which is escaped like the player's name. The
    // place appears twice: once in the visible sentence and once in the meta element's content
    // attribute, filled by the chained arg() calls.
    return page(QStringLiteral("正常に登録されました"),
                QStringLiteral("%1 さんの記録（点数 %2）を%3コースのランキングに登録しました。%3コースで %4 位です。")
                    .arg(Html::escape(s.name), Html::number(s.point),
                         Html::escape(course ? course->heading : s.course), QString::number(place)),
                QStringLiteral("<meta name=\"%1\" content=\"%2\">\n")
                    .arg(QLatin1String(RankingAnswer::kPlaceMeta))
                    .arg(place));
}

QByteArray refused(const QString &reason)
{
    // The reason is escaped once and used both in the body and inside the quoted content
    // attribute; escape() also replaces quotes, so the same text serves in both places.
    const QString escaped = Html::escape(reason);
    return page(QStringLiteral("登録できませんでした"), QStringLiteral("次の理由で登録しませんでした：%1").arg(escaped),
                QStringLiteral("<meta name=\"%1\" content=\"%2\">\n")
                    .arg(QLatin1String(RankingAnswer::kRefusalMeta), escaped));
}

QByteArray tooMany()
{
    return page(QStringLiteral("登録が多すぎます"),
                QStringLiteral("短い間に多くの登録がありました。1分ほど待ってから登録してください。"));
}

QByteArray unavailable()
{
    return page(QStringLiteral("ただいま登録できません"),
                QStringLiteral("記録を保存できませんでした。しばらくしてからもう一度登録してください。"));
}

QByteArray encode(const QString &html)
{
    // The fast path: when every character has a Shift-JIS form, the whole conversion is returned
    // unchanged.
    if (const std::optional<QByteArray> whole = ShiftJis::encode(html))
        return *whole;
    QByteArray bytes;
    qsizetype at = 0;
    // Each entry covers c.length UTF-16 units of html, in order, so at walks the string alongside
    // the entries and can slice out the source character of each.
    for (const ShiftJis::EncodedCharacter &c : ShiftJis::encodeCharacters(html)) {
        const QStringView character = QStringView(html).sliced(at, c.length);
        at += c.length;
        // Each character is tested on its own. When it has no Shift-JIS form, it becomes a decimal
        // reference to its first code point; for example, U+1F600 becomes "&#128512;".
        if (ShiftJis::encode(character))
            bytes += c.bytes;
        else
            bytes += "&#" + QByteArray::number(character.toUcs4().value(0)) + ';';
    }
    return bytes;
}

} // namespace GameAnswer
