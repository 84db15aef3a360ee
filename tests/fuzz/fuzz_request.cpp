// The evaluation of any counters and the ranking request built from it, with any
// nickname, comment, course and server address.
//
// The evaluation gives a rank and, when it gives a check code, one of eight letters;
// the request exists exactly when the check code does. Its transport form holds only
// printable ASCII bytes that may stand in an address (no space, "#", '"', "<", ">", "\",
// "^", "`", "{", "|", "}", no "%" but in an escape, one "?" at most) and decodes back to
// the Shift-JIS bytes of the address. For counters the game can reach, the server reads
// the query back into the values that were sent and its checks accept them.

#include "fuzzcheck.h"

#include "common/globals.h"
#include "common/shiftjis.h"
#include "common/version.h"
#include "registration/query.h"
#include "results/evaluation.h"
#include "results/rankingrequest.h"
#include "registration/verification.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const std::array<QString, 5> kCourses{QStringLiteral("normal"), QStringLiteral("special"),
                                      QStringLiteral("apply"), QStringLiteral("mania"),
                                      QStringLiteral("file")};

QString text(FuzzedDataProvider &input, size_t maxLength)
{
    const std::string bytes = input.ConsumeRandomLengthString(maxLength);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The Shift-JIS bytes that stand for text: a character without a Shift-JIS form as "?".
QByteArray shiftJisBytes(const QString &text)
{
    QByteArray bytes;
    for (const ShiftJis::EncodedCharacter &c : ShiftJis::encodeCharacters(text))
        bytes += c.bytes;
    return bytes;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Checks every byte of the transport form and returns the bytes it stands for.
QByteArray checkedDecoding(QByteArrayView transport)
{
    static constexpr QByteArrayView kNeverRaw = " \"#%<>\\^`{|}";
    QByteArray decoded;
    int questionMarks = 0;
    for (qsizetype i = 0; i < transport.size(); ++i) {
        const char c = transport[i];
        if (c == '%') {
            FUZZ_CHECK(i + 2 < transport.size());
            const int high = hexValue(transport[i + 1]);
            const int low = hexValue(transport[i + 2]);
            FUZZ_CHECK(high >= 0 && low >= 0);
            decoded += char(high * 16 + low);
            i += 2;
            continue;
        }
        FUZZ_CHECK(quint8(c) > 0x20 && quint8(c) < 0x7F);
        FUZZ_CHECK(!kNeverRaw.contains(c));
        if (c == '?')
            FUZZ_CHECK(++questionMarks <= 1);
        decoded += c;
    }
    return decoded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    Globals g;
    g.intAllType = input.ConsumeIntegral<qint16>();
    g.intDiffType = input.ConsumeIntegral<qint16>();
    g.lngTime = input.ConsumeIntegral<qint32>();
    g.intTimeChk = input.ConsumeIntegral<qint16>();
    const bool newBest = input.ConsumeBool();
    g.strCourse = input.ConsumeBool() ? kCourses[input.ConsumeIntegralInRange<size_t>(0, kCourses.size() - 1)]
                                      : text(input, 16);
    g.rankingServer = input.ConsumeBool() ? QString() : text(input, 64);
    g.strUserName = text(input, 256);
    g.strComment = text(input, 1024);

    const CourseResult result = evaluateCourse(g);
    FUZZ_CHECK(!result.strRank.isEmpty() && result.strRank == g.strRank);
    FUZZ_CHECK(result.strResult == g.strResult);
    if (result.checkCode) {
        FUZZ_CHECK(result.checkCode->size() == 8);
        for (const QChar c : *result.checkCode)
            FUZZ_CHECK(c.unicode() > 0x20 && c.unicode() < 0x7F);
    }

    RankingRequest::prepareComment(g);
    const std::optional<QString> address = RankingRequest::address(g, newBest);
    FUZZ_CHECK(address.has_value() == result.checkCode.has_value());
    if (!address)
        return 0;

    const QByteArray transport = RankingRequest::transportForm(*address);
    const QByteArray sent = shiftJisBytes(*address);
    FUZZ_CHECK(checkedDecoding(transport) == sent);

    // The server's side, for what the game can send: counters of a course played, a
    // server address without a query of its own, and texts without "&", which the game
    // does not escape (the server reads them by the order of the keys). The server
    // refuses a nickname that arrives blank and a text holding U+0000, as its form does.
    const bool reachable = g.intDiffType >= 0 && g.intDiffType <= g.intAllType && g.lngTime > 0
                           && g.intTimeChk >= 0 && kCourses.end() != std::find(kCourses.begin(), kCourses.end(), g.strCourse)
                           && !(newBest && g.strCourse == kCourses.back());
    const QString server = g.rankingServer.trimmed().isEmpty() ? QString() : g.rankingServer;
    // The address comes from setting.ini, which is Shift-JIS: every character has a code.
    const auto asSent = [](const QString &text) { return ShiftJis::decode(shiftJisBytes(text)).text; };
    if (!reachable || !ShiftJis::encode(server) || server.contains(QLatin1Char('?'))
        || g.strUserName.contains(QLatin1Char('&')) || asSent(g.strUserName).trimmed().isEmpty()
        || g.strUserName.contains(QChar(u'\0')) || g.strComment.contains(QLatin1Char('&'))
        || g.strComment.contains(QChar(u'\0'))) {
        return 0;
    }
    const qsizetype query = transport.indexOf('?');
    FUZZ_CHECK(query >= 0);
    const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(QByteArrayView(transport).sliced(query + 1));
    if (!parsed.submission)
        std::fprintf(stderr, "query refused: %s\n", qPrintable(parsed.error));
    FUZZ_CHECK(parsed.submission);
    const Submission &s = *parsed.submission;
    FUZZ_CHECK(s.name == asSent(g.strUserName));
    FUZZ_CHECK(s.comment == asSent(g.strComment));
    FUZZ_CHECK(s.course == g.strCourse);
    FUZZ_CHECK(s.allType == g.intAllType && s.diffType == g.intDiffType);
    FUZZ_CHECK(s.trueType == g.intAllType - g.intDiffType);
    FUZZ_CHECK(s.timeChk == g.intTimeChk && s.hiScore == newBest);
    FUZZ_CHECK(s.password == *result.checkCode);
    FUZZ_CHECK(s.version == Version::number());
    const QString refusal = verifySubmission(s);
    if (!refusal.isEmpty())
        std::fprintf(stderr, "the server refuses the game's result: %s\n", qPrintable(refusal));
    FUZZ_CHECK(refusal.isEmpty());
    return 0;
}
