/*
 * Holds the helpers every page uses. escape, urlEncode and decodeForm handle text going into and
 * coming out of HTML and URLs. number and the date functions wrap NumberText and the calling
 * thread's LocalTime::ofServer(). document() wraps finished content in the site frame with the
 * kStyle sheet and a header whose links come from kNavigation, marking the one whose section is
 * current.
 */
#include "pages/html.h"

#include "pages/localtime.h"

#include "results/numbertext.h"

#include <QUrl>

namespace Html {

namespace {

// The look of the game: its sky blues, white clouds and a yellow sun. Small screens lose
// the less important columns and keep the table scrollable.
constexpr QStringView kStyle = uR"css(
:root{--sky:#4aa3ff;--deep:#1f6fd1;--pale:#bfe3ff;--cloud:#e3f0ff;--sun:#ffd23f;--ink:#17324d}
*{box-sizing:border-box}
body{margin:0;color:var(--ink);line-height:1.6;background:#f4faff linear-gradient(#bfe3ff,#f4faff 18rem) no-repeat;
font-family:"Hiragino Kaku Gothic ProN","Hiragino Sans","Noto Sans JP","IPAPGothic","IPAGothic",Meiryo,sans-serif}
a{color:var(--deep)}
header{background:linear-gradient(#6cc0ff,#1f6fd1);padding:.5rem 1rem;display:flex;flex-wrap:wrap;
  align-items:center;gap:.3rem 1.5rem;box-shadow:0 2px 6px rgba(31,111,209,.3)}
header .brand{color:#fff;font-size:1.4rem;font-weight:bold;text-decoration:none;letter-spacing:.05em}
header .brand::before{content:"";display:inline-block;width:1em;height:1em;margin-right:.35em;
  vertical-align:-.1em;border-radius:50%;
  background:radial-gradient(circle at 40% 38%,#fff7b0,#ffd23f 60%,#ffb000)}
header nav{display:flex;flex-wrap:wrap;gap:.2rem 1rem}
header nav a{color:#fff;text-decoration:none;font-weight:bold;padding:.1rem 0;border-bottom:3px solid transparent}
header nav a[aria-current]{border-bottom-color:var(--sun)}
main{max-width:62rem;margin:0 auto;padding:1rem}
h1{font-size:1.6rem;color:var(--deep);margin:.5rem 0}
h2{font-size:1.25rem;color:var(--deep);border-left:.4rem solid var(--sky);padding-left:.5rem;margin:.2rem 0 .6rem}
section{background:#fff;border-radius:.8rem;box-shadow:0 2px 10px rgba(31,111,209,.12);padding:1rem 1.2rem;
  margin:1rem 0}
.note{color:#4b6680;font-size:.9rem}
.tabs{display:flex;flex-wrap:wrap;gap:.4rem;margin:.5rem 0}
.tabs a{color:var(--deep);background:#fff;border:2px solid var(--sky);border-radius:1rem;padding:.1rem .8rem;
  text-decoration:none;font-weight:bold}
.tabs a[aria-current]{background:var(--sky);color:#fff}
.scroll{overflow-x:auto}
table{border-collapse:collapse;width:100%;font-size:.95rem}
th{background:var(--sky);color:#fff;padding:.35rem .5rem;white-space:nowrap;font-weight:bold}
td{padding:.3rem .5rem;border-bottom:1px solid var(--cloud)}
tbody tr:nth-child(even){background:#f4faff}
td.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
td.rank{font-weight:bold;color:var(--deep);white-space:nowrap}
td.date{white-space:nowrap}
td.place{text-align:center;font-weight:bold}
tr.p1 td.place{background:#ffe680}
tr.p2 td.place{background:#e6ecf2}
tr.p3 td.place{background:#f6d3b3}
.verified-mark{margin-left:.4em;padding:0 .3em;border:1px solid #3bb273;border-radius:.2em;color:#23784c;font-size:.8rem;white-space:nowrap}
.replay-link{margin-left:.4em;font-size:.8rem;white-space:nowrap}
tr.held td{color:#8a5a00}
.ok{border-left:.4rem solid #3bb273}
.ng{border-left:.4rem solid #e5534b}
.ok h2{border-left-color:#3bb273}
.ng h2{border-left-color:#e5534b}
form .row{display:flex;flex-wrap:wrap;align-items:center;gap:.2rem 1rem;margin:.45rem 0}
form label.field{flex:0 0 9rem;font-weight:bold}
form input[type=text],form select{font:inherit;padding:.3rem .5rem;border:2px solid var(--pale);
  border-radius:.4rem;width:14rem;max-width:100%;background:#fff;color:inherit}
form input:focus,form select:focus{border-color:var(--sky);outline:none}
button{font:inherit;font-weight:bold;color:#fff;background:linear-gradient(#6cc0ff,#1f6fd1);border:0;
  border-radius:1.2rem;padding:.45rem 1.8rem;margin-top:.6rem;cursor:pointer}
svg.chart{width:100%;height:auto;max-width:40rem;display:block;margin:.5rem 0}
footer{text-align:center;color:#4b6680;font-size:.85rem;padding:1.5rem}
@media (max-width:40rem){
  .wide{display:none}
  main{padding:.5rem .4rem}
  section{padding:.6rem .4rem}
  table{font-size:.8rem}
  th,td{padding:.3rem .2rem}
  .year,.time{display:none}
  form label.field{flex-basis:100%}
}
)css";

// One header link. section is compared with document()'s current argument to mark the link.
struct NavEntry
{
    Section section;
    QStringView href;
    QStringView label;
};

// The array order is the order of the links. Section::None matches no entry, so no link is marked.
constexpr NavEntry kNavigation[] = {
    {Section::Home, u"/", u"ホーム"},
    {Section::Ranking, u"/ranking", u"ランキング"},
    {Section::Regist, u"/regist", u"手動登録"},
};

} // namespace

QString escape(QStringView text)
{
    QString out;
    // Reserves an eighth more room, because each replacement grows the text.
    out.reserve(text.size() + text.size() / 8);
    // Each QChar is checked on its own; surrogate halves never match a case and are copied
    // through.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString urlEncode(const QString &value)
{
    // toPercentEncoding works on the UTF-8 bytes and returns ASCII only, so fromLatin1 loses
    // nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QHash<QString, QString> decodeForm(QByteArrayView encoded)
{
    QHash<QString, QString> fields;
    // fromRawData wraps the given bytes without copying them so that they can be split on '&'.
    for (const QByteArrayView pair : QByteArray::fromRawData(encoded.data(), encoded.size()).split('&')) {
        // Empty pairs, such as those from "a=1&&b=2" or a trailing '&', are skipped.
        if (pair.isEmpty())
            continue;
        // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c". A pair with no '='
        // gives the key with an empty value.
        const qsizetype equals = pair.indexOf('=');
        const auto decode = [](QByteArrayView part) {
            QByteArray bytes = part.toByteArray();
            // '+' is replaced before percent-decoding, so an encoded "%2B" still comes out as a
            // literal plus.
            bytes.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
        };
        const QString key = decode(equals < 0 ? pair : pair.first(equals));
        const QString value = equals < 0 ? QString() : decode(pair.sliced(equals + 1));
        // When a key is repeated, later values are ignored.
        if (!fields.contains(key))
            fields.insert(key, value);
    }
    return fields;
}

QString number(double v)
{
    // Narrowing to float makes the text match the game's own float value.
    return NumberText::single(float(v));
}

QString dateTime(qint64 msSinceEpoch)
{
    // Each call asks ofServer(), so a long page shares the thread's cached offsets.
    return LocalTime::ofServer().dateTime(msSinceEpoch);
}

QString date(qint64 msSinceEpoch)
{
    return LocalTime::ofServer().date(msSinceEpoch);
}

QString dateCell(qint64 msSinceEpoch)
{
    return LocalTime::ofServer().dateCell(msSinceEpoch);
}

// title is escaped here; content is inserted as HTML unchanged. The single arg() call fills %1 to
// %4 at once, so percent signs inside content are left alone.
QString document(const QString &title, const QString &content, Section current)
{
    QString nav;
    for (const NavEntry &entry : kNavigation) {
        nav += QStringLiteral("<a href=\"%1\"%2>%3</a>")
                   .arg(entry.href, entry.section == current ? QStringLiteral(" aria-current=\"page\"") : QString(),
                        entry.label);
    }
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>%1 - Sorakey</title>\n<style>%2</style>\n</head>\n<body>\n"
                          "<header><a class=\"brand\" href=\"/\">Sorakey</a><nav>%3</nav></header>\n"
                          "<main>\n%4</main>\n<footer>Sorakey ネットランキング</footer>\n</body>\n</html>\n")
        .arg(escape(title), kStyle, nav, content);
}

} // namespace Html
