#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

// The small pieces every page is made of: escaping, links, form data, number and date
// texts, and the page around the content with its style.
namespace Html {

// text with &, <, >, " and ' replaced by their character references, for element
// content and quoted attribute values alike.
QString escape(QStringView text);

// value as a query value in a link: its UTF-8 bytes, percent-encoded but for the
// unreserved characters (so "+", "&" and "=" are encoded too).
QString urlEncode(const QString &value);

// The fields of application/x-www-form-urlencoded data (a form's body, or a query):
// "+" is a space, percent-escapes are UTF-8 bytes. When a key comes more than once, the
// first value counts.
QHash<QString, QString> decodeForm(QByteArrayView encoded);

// A float of the game as its result text writes it: "280", "4.57", "-3.5".
QString number(double v);

// A time as the pages show it, in the server's time zone: "2025/04/01 21:05"
// (LocalTime::ofServer(), which looks the zone up once per minute, not per row).
QString dateTime(qint64 msSinceEpoch);

// Its day alone: "2025/04/01".
QString date(qint64 msSinceEpoch);

// The same as a table cell's HTML, whose year and time small screens leave out.
QString dateCell(qint64 msSinceEpoch);

// The entries of the navigation bar.
enum class Section { Home, Ranking, Regist, None };

// The whole UTF-8 page: title, style, the site's header with its navigation (current
// marked), the content and the footer. title is plain text; content is HTML.
QString document(const QString &title, const QString &content, Section current);

} // namespace Html
