#include "numbertext.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace NumberText {

namespace {

// v in scientific notation with `significant` digits: the digits without point and
// the decimal exponent of the first one. Independent of the locale.
struct Scientific
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Scientific scientific(double v, int significant)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                      std::chars_format::scientific, significant - 1);
    std::string text(buffer.data(), result.ptr);

    Scientific s;
    std::size_t i = 0;
    if (text[i] == '-') {
        s.negative = true;
        ++i;
    }
    const std::size_t e = text.find('e');
    for (; i < e; ++i) {
        if (text[i] != '.')
            s.digits += text[i];
    }
    s.exponent = std::stoi(text.substr(e + 1));
    return s;
}

// Writes the number in plain notation: no exponent, no trailing zeros.
QString plain(const Scientific &s)
{
    std::string digits = s.digits;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits == "0")
        return QStringLiteral("0");

    const int integerDigits = s.exponent + 1;
    std::string text;
    if (integerDigits <= 0) {
        text = "0." + std::string(std::size_t(-integerDigits), '0') + digits;
    } else if (std::size_t(integerDigits) >= digits.size()) {
        text = digits + std::string(std::size_t(integerDigits) - digits.size(), '0');
    } else {
        text = digits.substr(0, std::size_t(integerDigits)) + "." + digits.substr(std::size_t(integerDigits));
    }
    return QString::fromLatin1((s.negative ? "-" : "") + text);
}

QString formatSignificant(double v, int significant)
{
    if (v == 0.0 || !std::isfinite(v))
        return QStringLiteral("0");
    return plain(scientific(v, significant));
}

} // namespace

double roundHalfEven(double v)
{
    const double floor = std::floor(v);
    const double fraction = v - floor;
    if (fraction > 0.5)
        return floor + 1.0;
    if (fraction < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

double roundHalfAway(double v, int decimals)
{
    if (v == 0.0 || !std::isfinite(v))
        return 0.0;
    // Work on the decimal digits of v so that a value that reads as an exact half
    // rounds the way it reads.
    const Scientific s = scientific(std::fabs(v), 15);
    const int kept = s.exponent + 1 + decimals; // digits in front of the cut
    if (kept < 0)
        return 0.0;
    if (kept >= int(s.digits.size()))
        return v;
    long long units = kept == 0 ? 0 : std::stoll(s.digits.substr(0, std::size_t(kept)));
    if (s.digits[std::size_t(kept)] >= '5')
        ++units;
    const double result = double(units) / std::pow(10.0, decimals);
    return v < 0 ? -result : result;
}

QString formatTwoDecimals(double v)
{
    const double rounded = roundHalfAway(v, 2);
    // Room for the largest double in fixed notation: 309 digits, a sign, the point and
    // two decimals.
    std::array<char, 320> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                      std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return QString();
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

QString single(float v)
{
    return formatSignificant(double(v), 7);
}

QString dbl(double v)
{
    return formatSignificant(v, 15);
}

} // namespace NumberText
