#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QSvgWidget;
class QWidget;

// The pieces the front-end screens are made of, each under its object name.
namespace ScreenParts {

// A label at geometry (pixels).
QLabel *label(QWidget *parent, const char *name, const QString &text, QRect geometry);

// A picture from the artwork, drawn to fill geometry (pixels).
QSvgWidget *picture(QWidget *parent, const char *name, const QString &file, QRect geometry);

} // namespace ScreenParts
