// The ranking server's reader of a registration query, on any bytes.
//
// It either gives a submission or says what is wrong, never both. A submission it gives
// survives the round trip: written again as a query (every byte of its texts
// percent-escaped, its numbers as plain decimals) and read, it gives the same values.

#include "fuzzcheck.h"

#include "common/shiftjis.h"
#include "registration/query.h"

#include <QByteArray>
#include <QByteArrayView>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

QByteArray escaped(const QString &text)
{
    const std::optional<QByteArray> bytes = ShiftJis::encode(text);
    FUZZ_CHECK(bytes); // the text came from Shift-JIS
    QByteArray out;
    for (const char c : *bytes) {
        out += '%';
        out += QByteArray::number(quint8(c), 16).rightJustified(2, '0');
    }
    return out;
}

// The shortest plain decimal that reads back as the same double.
QByteArray decimal(double value)
{
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    FUZZ_CHECK(ec == std::errc());
    return QByteArray(buffer, end - buffer);
}

QByteArray queryOf(const Submission &s)
{
    return "Name=" + escaped(s.name) + "&Cource=" + escaped(s.course)
           + "&AllType=" + QByteArray::number(s.allType) + "&TrueType=" + QByteArray::number(s.trueType)
           + "&DiffType=" + QByteArray::number(s.diffType) + "&Parcent=" + decimal(s.parcent)
           + "&Speed=" + decimal(s.speed) + "&Time=" + decimal(s.time) + "&Point=" + decimal(s.point)
           + "&Password=" + escaped(s.password) + "&Comment=" + escaped(s.comment)
           + "&HiScore=" + (s.hiScore ? "1" : "0") + "&TimeChk=" + QByteArray::number(s.timeChk)
           + "&Version=" + escaped(s.version);
}

bool sameDouble(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView raw(data, qsizetype(size));
    const RegistrationQuery::Parsed parsed = RegistrationQuery::parse(raw);
    FUZZ_CHECK(parsed.submission.has_value() == parsed.error.isEmpty());
    if (!parsed.submission)
        return 0;

    const Submission &s = *parsed.submission;
    const RegistrationQuery::Parsed again = RegistrationQuery::parse(queryOf(s));
    FUZZ_CHECK(again.submission);
    const Submission &t = *again.submission;
    FUZZ_CHECK(t.name == s.name && t.course == s.course && t.password == s.password && t.comment == s.comment
               && t.version == s.version);
    FUZZ_CHECK(t.allType == s.allType && t.trueType == s.trueType && t.diffType == s.diffType
               && t.timeChk == s.timeChk && t.hiScore == s.hiScore);
    FUZZ_CHECK(sameDouble(t.parcent, s.parcent) && sameDouble(t.speed, s.speed) && sameDouble(t.time, s.time)
               && sameDouble(t.point, s.point));
    return 0;
}
