#pragma once

#include <QRect>
#include <QWidget>

// Screen layouts are given in twips, 1440 to the inch: 15 twips make a pixel at 96 dots
// per inch. Converting with the screen's logical resolution keeps the proportions on a
// high-resolution screen.
namespace Twips {

inline int toPixels(int twips, const QWidget *widget)
{
    return (twips * widget->logicalDpiX() + 720) / 1440;
}

inline QRect rect(int left, int top, int width, int height, const QWidget *widget)
{
    return QRect(toPixels(left, widget), toPixels(top, widget), toPixels(width, widget),
                 toPixels(height, widget));
}

} // namespace Twips
