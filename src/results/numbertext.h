#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>
#include <optional>

// Number conversions of the evaluation: roundings and the number texts of the result.
namespace NumberText {

// v rounded to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double v);

// v rounded to the nearest integer, halves to the even neighbour, when the result fits
// in the integer type T; std::nullopt otherwise.
template<typename T>
std::optional<T> roundHalfEvenTo(double v);

// v rounded to `decimals` places, halves away from zero. The halves are those of the
// decimal text of v (at 15 significant digits), so 1.005 rounds to 1.01 even though
// its binary value lies a little below.
double roundHalfAway(double v, int decimals);

// The pattern "###.00": two decimals, halves away from zero, no leading zero below 1
// (".50"), "-" in front of negative values.
QString formatTwoDecimals(double v);

// A single float as the result text shows it: 7 significant digits, plain decimal
// notation, no trailing zeros or trailing point ("96", "4.57", "0.5").
QString single(float v);

// A double the same way, with 15 significant digits ("20", "45.67").
QString dbl(double v);

} // namespace NumberText

template<typename T>
std::optional<T> NumberText::roundHalfEvenTo(double v)
{
    const double rounded = roundHalfEven(v);
    if (!(rounded >= double(std::numeric_limits<T>::min()) && rounded <= double(std::numeric_limits<T>::max())))
        return std::nullopt;
    return T(rounded);
}
