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
    if (byte < 0x20 || byte >= 0x7F)
        return true;
    return QByteArrayView(" \"#%<>\\^`{|}").contains(char(byte));
}

// Shift-JIS bytes of text; characters without a Shift-JIS form become "?".
QByteArray shiftJisReplacing(const QString &text)
{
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

std::optional<QString> address(const Globals &g, bool newPersonalBest)
{
    // The result as the screen shows it: the clock has run on since the evaluation.
    const CourseCounters evaluated = evaluatedCountersOf(g);
    const std::optional<QString> password = checkCode(evaluated, figuresOf(g));
    if (!password)
        return std::nullopt;

    const QStringList fields{
        QStringLiteral("Name=") + g.strUserName,
        QStringLiteral("Cource=") + g.strCourse,
        QStringLiteral("AllType=%1").arg(g.intAllType),
        QStringLiteral("TrueType=%1").arg(qint16(g.intAllType - g.intDiffType)),
        QStringLiteral("DiffType=%1").arg(g.intDiffType),
        QStringLiteral("Parcent=") + NumberText::single(g.sngParcent),
        QStringLiteral("Speed=") + NumberText::single(g.sngSpeed),
        QStringLiteral("Time=") + NumberText::dbl(double(evaluated.lngTime) / 100.0),
        QStringLiteral("Point=") + NumberText::single(g.sngPoint),
        QStringLiteral("Password=") + *password,
        QStringLiteral("Comment=") + (g.strComment.isEmpty() ? QStringLiteral(" ") : g.strComment),
        QStringLiteral("HiScore=") + (newPersonalBest ? QLatin1Char('1') : QLatin1Char('0')),
        QStringLiteral("TimeChk=%1").arg(g.intTimeChk),
        QStringLiteral("Version=") + Version::number(),
    };
    return Settings::rankingServer(g) + kScriptPath + QLatin1Char('?') + fields.join(QLatin1Char('&'));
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
        inQuery = inQuery || c == '?';
        if (needsPercentEncoding(byte) || secondQuestionMark) {
            encoded += '%';
            encoded += QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        } else {
            encoded += c;
        }
    }
    return encoded;
}

} // namespace RankingRequest
