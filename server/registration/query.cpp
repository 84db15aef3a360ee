#include "registration/query.h"

#include "common/shiftjis.h"

#include <array>
#include <charconv>
#include <system_error>

namespace RegistrationQuery {

namespace {

enum Field {
    Name,
    Cource,
    AllType,
    TrueType,
    DiffType,
    Parcent,
    Speed,
    Time,
    Point,
    Password,
    Comment,
    HiScore,
    TimeChk,
    Version,
    kFieldCount
};

// The keys in the order the game writes them.
constexpr std::array<QByteArrayView, kFieldCount> kKeys{
    "Name",     "Cource",   "AllType", "TrueType", "DiffType", "Parcent", "Speed",
    "Time",     "Point",    "Password", "Comment", "HiScore",  "TimeChk", "Version",
};

QString keyText(Field field)
{
    return QString::fromLatin1(kKeys[field]);
}

// The raw values, still percent-escaped, or what is wrong with the order of the keys.
struct RawValues
{
    std::array<QByteArrayView, kFieldCount> values;
    QString error;
};

// The value of a key runs up to the first "&NextKey=" after it, whatever it holds
// itself: the game writes nicknames and comments as they are. Only the order of the
// keys tells where a value ends, so a key that turns up before the value it should
// follow is out of order rather than missing.
RawValues splitFields(QByteArrayView query)
{
    RawValues raw;
    const QByteArray first = kKeys[Name].toByteArray() + '=';
    if (!query.startsWith(first)) {
        raw.error = query.indexOf(QByteArray('&' + first)) >= 0
                        ? QStringLiteral("field Name out of order")
                        : QStringLiteral("missing field Name");
        return raw;
    }

    qsizetype start = first.size();
    for (int field = Name; field < Version; ++field) {
        const Field next = Field(field + 1);
        const QByteArray marker = '&' + kKeys[next].toByteArray() + '=';
        const qsizetype at = query.indexOf(marker, start);
        if (at < 0) {
            raw.error = (query.indexOf(marker) >= 0 ? QStringLiteral("field %1 out of order")
                                                    : QStringLiteral("missing field %1"))
                            .arg(keyText(next));
            return raw;
        }
        raw.values[field] = query.sliced(start, at - start);
        start = at + marker.size();
    }
    raw.values[Version] = query.sliced(start);
    return raw;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "%XX" becomes the byte XX; everything else, "+" included, stays as it is.
std::optional<QByteArray> percentDecoded(QByteArrayView value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            bytes += value[i];
            continue;
        }
        if (i + 2 >= value.size())
            return std::nullopt;
        const int high = hexDigit(value[i + 1]);
        const int low = hexDigit(value[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 2;
    }
    return bytes;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Plain decimal: an optional "-", digits, and optionally "." and more digits.
bool isPlainDecimal(QStringView text)
{
    qsizetype i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype integerStart = i;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    if (i == integerStart)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != QLatin1Char('.'))
        return false;
    const qsizetype fractionStart = ++i;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    return i > fractionStart && i == text.size();
}

class FieldReader
{
public:
    explicit FieldReader(const RawValues &raw) : m_raw(raw) {}

    QString error() const { return m_error; }

    QString text(Field field)
    {
        if (!m_error.isEmpty())
            return {};
        const std::optional<QByteArray> bytes = percentDecoded(m_raw.values[field]);
        if (!bytes) {
            m_error = QStringLiteral("bad percent-escape in %1").arg(keyText(field));
            return {};
        }
        ShiftJis::Decoded decoded = ShiftJis::decode(*bytes);
        if (!decoded.ok()) {
            m_error = QStringLiteral("%1 is not valid Shift-JIS").arg(keyText(field));
            return {};
        }
        // No store keeps a text with U+0000 as it is (%00 in the request).
        if (decoded.text.contains(QChar(u'\0'))) {
            m_error = QStringLiteral("%1 holds the character U+0000").arg(keyText(field));
            return {};
        }
        return decoded.text;
    }

    qint32 integer(Field field)
    {
        const QByteArray digits = text(field).toLatin1();
        if (!m_error.isEmpty())
            return 0;
        qint32 value = 0;
        const char *end = digits.constData() + digits.size();
        const auto [ptr, ec] = std::from_chars(digits.constData(), end, value);
        if (ec == std::errc::result_out_of_range)
            m_error = QStringLiteral("%1 is out of range").arg(keyText(field));
        else if (ec != std::errc() || ptr != end)
            m_error = QStringLiteral("%1 is not a number").arg(keyText(field));
        return value;
    }

    double decimal(Field field)
    {
        const QString value = text(field);
        if (!m_error.isEmpty())
            return 0;
        if (!isPlainDecimal(value)) {
            m_error = QStringLiteral("%1 is not a number").arg(keyText(field));
            return 0;
        }
        const QByteArray digits = value.toLatin1();
        double number = 0;
        const auto [ptr, ec] = std::from_chars(digits.constData(), digits.constData() + digits.size(),
                                               number, std::chars_format::fixed);
        if (ec != std::errc())
            m_error = QStringLiteral("%1 is out of range").arg(keyText(field));
        return number;
    }

    bool flag(Field field)
    {
        const QString value = text(field);
        if (!m_error.isEmpty())
            return false;
        if (value != QLatin1String("0") && value != QLatin1String("1"))
            m_error = QStringLiteral("%1 is not 0 or 1").arg(keyText(field));
        return value == QLatin1String("1");
    }

private:
    const RawValues &m_raw;
    QString m_error; // the first field that could not be read
};

} // namespace

Parsed parse(QByteArrayView rawQuery)
{
    const RawValues raw = splitFields(rawQuery);
    if (!raw.error.isEmpty())
        return {std::nullopt, raw.error};

    FieldReader read(raw);
    Submission s;
    s.name = read.text(Name);
    s.course = read.text(Cource);
    s.allType = read.integer(AllType);
    s.trueType = read.integer(TrueType);
    s.diffType = read.integer(DiffType);
    s.parcent = read.decimal(Parcent);
    s.speed = read.decimal(Speed);
    s.time = read.decimal(Time);
    s.point = read.decimal(Point);
    s.password = read.text(Password);
    s.comment = read.text(Comment);
    s.hiScore = read.flag(HiScore);
    s.timeChk = read.integer(TimeChk);
    s.version = read.text(Version);
    if (!read.error().isEmpty())
        return {std::nullopt, read.error()};
    // A nickname of blanks only would have a player's page that cannot be opened; the
    // manual form refuses it too.
    if (s.name.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("Name is empty")};
    return {s, QString()};
}

} // namespace RegistrationQuery
