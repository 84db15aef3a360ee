#pragma once

#include <QColor>
#include <QString>

#include <algorithm>
#include <cmath>

// The colours of the statistics window: a scale from strong (green) through yellow to
// weak (red) by a level from 0 to 1, grey for figures too few to judge, and white for
// what was never typed.
namespace WeaknessScale {

inline const QColor kNeverTyped = QColor(250, 250, 250);
inline const QColor kUncertain = QColor(205, 205, 205);

// 0 is the strongest the player has, 1 the weakest; the hue runs from green to red.
inline QColor colour(double level)
{
    const double clamped = std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 1.0);
    return QColor::fromHsvF(float((1.0 - clamped) * 120.0 / 360.0), float(0.25 + 0.5 * clamped), 1.0f);
}

// Where value stands between the lowest and the highest of its kind, from 0 to 1.
inline double level(double value, double lowest, double highest)
{
    if (!(highest > lowest))
        return 0.0;
    return std::clamp((value - lowest) / (highest - lowest), 0.0, 1.0);
}

// "12.3%"
inline QString percent(double rate)
{
    return QString::number(rate * 100.0, 'f', 1) + QLatin1Char('%');
}

} // namespace WeaknessScale
