/*
 * Builds the labels and SVG pictures of the front-end screens: each helper makes the widget a
 * child of parent, which then owns it, and sets its object name and geometry.
 */
#include "screenparts.h"

#include <QLabel>
#include <QSvgWidget>

namespace ScreenParts {

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QSvgWidget *picture(QWidget *parent, const char *name, const QString &file, QRect geometry)
{
    auto *picture = new QSvgWidget(file, parent);
    picture->setObjectName(QLatin1String(name));
    picture->setGeometry(geometry);
    return picture;
}

} // namespace ScreenParts
