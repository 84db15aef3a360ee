#pragma once

#include <QPoint>

#include <optional>

// The step an arrow key moves a choice by on a chart drawn in rows and columns: x to
// the right, y downward; nothing for any other key.
inline std::optional<QPoint> arrowStep(int key)
{
    switch (key) {
    case Qt::Key_Left: return QPoint(-1, 0);
    case Qt::Key_Right: return QPoint(1, 0);
    case Qt::Key_Up: return QPoint(0, -1);
    case Qt::Key_Down: return QPoint(0, 1);
    default: return std::nullopt;
    }
}
