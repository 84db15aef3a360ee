/*
 * Builds the ranking server's registration request from the course results in Globals and turns it
 * into the bytes that travel. resultFields asks checkCode for the password first and gives up
 * without one. fields wraps those eight fields with name, course, comment, best flag, time check
 * and version, and address joins them, unescaped, into a query. transportForm then encodes that
 * text to Shift-JIS and percent-encodes it byte by byte. Registration::run calls prepareComment
 * before address, so strComment itself holds the space that is sent.
 */
#include "rankingrequest.h"

#include "common/shiftjis.h"
#include "common/version.h"
#include "evaluation.h"
#include "numbertext.h"
#include "settings/settings.h"

#include <QStringList>

namespace RankingRequest {

namespace {

bool needsPercentEncoding(quint8 byte)
{
    // Control bytes, DEL and every byte from 0x80 up are escaped; the last covers the lead byte of
    // each double-byte Shift-JIS character.
    if (byte < 0x20 || byte >= 0x7F)
        return true;
    return QByteArrayView(" \"#%<>\\^`{|}").contains(char(byte));
}

// Shift-JIS bytes of text; characters without a Shift-JIS form become "?".
QByteArray shiftJisReplacing(const QString &text)
{
    // When the whole text encodes, its bytes are used as they are; otherwise the bytes of each
    // character are joined one by one.
    if (const std::optional<QByteArray> whole = ShiftJis::encode(text))
        return *whole;
    QByteArray bytes;
    for (const ShiftJis::EncodedCharacter &c : ShiftJis::encodeCharacters(text))
        bytes += c.bytes;
    return bytes;
}

} // namespace

void prepareComment(Globals &g)
{
    if (g.strComment.isEmpty())
        g.strComment = QStringLiteral(" ");
}

std::optional<QList<Field>> resultFields(const CourseCounters &evaluated, const CourseFigures &figures)
{
    // Without a check code no field is built at all, so a result that has none never reaches a
    // request.
    const std::optional<QString> password = checkCode(evaluated, figures);
    if (!password)
        return std::nullopt;
    // The list order is the order of the query. TrueType is taken as a 16-bit value, so a
    // difference beyond 32767 wraps instead of widening.
    return QList<Field>{
        {QStringLiteral("AllType"), QString::number(evaluated.intAllType)},
        {QStringLiteral("TrueType"), QString::number(qint16(evaluated.intAllType - evaluated.intDiffType))},
        {QStringLiteral("DiffType"), QString::number(evaluated.intDiffType)},
        {QStringLiteral("Parcent"), NumberText::single(figures.sngParcent)},
        {QStringLiteral("Speed"), NumberText::single(figures.sngSpeed)},
        {QStringLiteral("Time"), NumberText::dbl(double(evaluated.lngTime) / 100.0)},
        {QStringLiteral("Point"), NumberText::single(figures.sngPoint)},
        {QStringLiteral("Password"), *password},
    };
}

std::optional<QList<Field>> fields(const Globals &g, bool newPersonalBest)
{
    // The result as the screen shows it: the clock has run on since the evaluation.
    std::optional<QList<Field>> result = resultFields(evaluatedCountersOf(g), figuresOf(g));
    if (!result)
        return std::nullopt;
    QList<Field> all{
        {QStringLiteral("Name"), g.strUserName},
        {QStringLiteral("Cource"), g.strCourse},
    };
    all += *result;
    // The comment falls back to a space here too, so a caller that skipped prepareComment still
    // sends a non-empty value.
    all += QList<Field>{
        {QStringLiteral("Comment"), g.strComment.isEmpty() ? QStringLiteral(" ") : g.strComment},
        {QStringLiteral("HiScore"), newPersonalBest ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("TimeChk"), QString::number(g.intTimeChk)},
        {QStringLiteral("Version"), Version::number()},
    };
    return all;
}

std::optional<QString> address(const Globals &g, bool newPersonalBest)
{
    const std::optional<QList<Field>> all = fields(g, newPersonalBest);
    if (!all)
        return std::nullopt;
    QStringList query;
    for (const Field &f : *all)
        query.append(f.first + QLatin1Char('=') + f.second);
    // kScriptPath starts with '/', so the server text is joined to it directly.
    return Settings::rankingServer(g) + kScriptPath + QLatin1Char('?') + query.join(QLatin1Char('&'));
}

QByteArray transportForm(const QString &address)
{
    const QByteArray bytes = shiftJisReplacing(address);
    QByteArray encoded;
    encoded.reserve(bytes.size() * 2);
    bool inQuery = false;
    for (const char c : bytes) {
        const quint8 byte = quint8(c);
        // The first '?' opens the query. Another one (a check code of negative points
        // can hold one, and so can a nickname) is escaped: servers may refuse a request
        // line with two.
        const bool secondQuestionMark = c == '?' && inQuery;
        // secondQuestionMark is read before inQuery is set, so the first '?' passes as it is:
        // "a?b?c" becomes "a?b%3Fc".
        inQuery = inQuery || c == '?';
        if (needsPercentEncoding(byte) || secondQuestionMark) {
            encoded += '%';
            // Two uppercase hex digits, zero-padded: byte 0x0A gives "a", then "0A", so "%0A".
            encoded += QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        } else {
            encoded += c;
        }
    }
    return encoded;
}

} // namespace RankingRequest
