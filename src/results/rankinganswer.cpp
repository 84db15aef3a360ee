#include "rankinganswer.h"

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

QString placeText(const QString &course, int place)
{
    return QStringLiteral("%1コースで %2 位です").arg(courseHeading(course)).arg(place);
}

} // namespace RankingAnswer
