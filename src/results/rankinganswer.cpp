#include "rankinganswer.h"

#include "common/shiftjis.h"

#include <QRegularExpression>

namespace RankingAnswer {

namespace {

// The course names as the ranking's pages head them.
QString courseHeading(const QString &course)
{
    static const struct
    {
        QStringView name;
        QStringView heading;
    } kHeadings[] = {
        {u"normal", u"ノーマル"}, {u"special", u"スペシャル"}, {u"apply", u"アプライ"},
        {u"mania", u"マニア"},   {u"file", u"ファイル"},
    };
    for (const auto &h : kHeadings) {
        if (h.name == course)
            return h.heading.toString();
    }
    return course;
}

// html with its character references resolved: the five the server writes by name and
// numeric ones. Anything else stays as it stands.
QString resolveReferences(const QString &html)
{
    static const QRegularExpression reference(
        QStringLiteral("&(?:#([0-9]{1,7})|#[xX]([0-9a-fA-F]{1,6})|(amp|lt|gt|quot|apos));"));
    static const struct
    {
        QStringView name;
        QChar character;
    } kNamed[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};

    QString text;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = reference.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += QStringView(html).sliced(at, match.capturedStart() - at);
        at = match.capturedEnd();
        if (match.hasCaptured(3)) {
            for (const auto &named : kNamed) {
                if (named.name == match.capturedView(3))
                    text += named.character;
            }
            continue;
        }
        const uint code = match.hasCaptured(1) ? match.captured(1).toUInt() : match.captured(2).toUInt(nullptr, 16);
        const char32_t character = char32_t(code);
        // A reference to nothing a text can hold stands for the replacement character.
        const bool valid = code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        text += valid ? QString::fromUcs4(&character, 1) : QString(QChar::ReplacementCharacter);
    }
    text += QStringView(html).sliced(at);
    return text;
}

// text on one line: control characters and runs of white space become single spaces.
QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text)
        line += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    return line.simplified();
}

} // namespace

std::optional<int> place(const QByteArray &answer)
{
    // The mark is ASCII; the rest of the page (Shift-JIS) is read as Latin-1 only to be
    // searched, its bytes one character each.
    static const QRegularExpression mark(
        QStringLiteral("<meta\\s+name\\s*=\\s*\"%1\"\\s+content\\s*=\\s*\"([1-9][0-9]{0,8})\"\\s*/?>")
            .arg(QLatin1String(kPlaceMeta)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = mark.match(QString::fromLatin1(answer));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::optional<QString> refusal(const QByteArray &answer)
{
    // As for the place, the page is searched as Latin-1. The content's quotes are ASCII
    // and no Shift-JIS character has a '"' byte, so the content is found whole and
    // decoded from its own bytes.
    static const QRegularExpression mark(
        QStringLiteral("<meta\\s+name\\s*=\\s*\"%1\"\\s+content\\s*=\\s*\"([^\"]*)\"\\s*/?>")
            .arg(QLatin1String(kRefusalMeta)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = mark.match(QString::fromLatin1(answer));
    if (!match.hasMatch())
        return std::nullopt;
    const QString content = ShiftJis::decode(match.captured(1).toLatin1()).text;
    QString reason = oneLine(resolveReferences(content));
    if (reason.isEmpty())
        return std::nullopt;
    if (reason.size() > kLongestRefusal) {
        qsizetype cut = kLongestRefusal - 1;
        // Never half of a character outside the basic plane.
        if (reason.at(cut - 1).isHighSurrogate())
            --cut;
        reason = reason.left(cut) + QChar(u'…');
    }
    return reason;
}

QString placeText(const QString &course, int place)
{
    return QStringLiteral("%1コースで %2 位です").arg(courseHeading(course)).arg(place);
}

} // namespace RankingAnswer
