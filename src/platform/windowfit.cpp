#include "windowfit.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowFit {

namespace {

QMargins marginsOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

} // namespace

QSize fittingSize(const QSize &wanted, const QMargins &frame, const QRect &available)
{
    const int width = available.width() - frame.left() - frame.right();
    const int height = available.height() - frame.top() - frame.bottom();
    return {std::max(1, std::min(wanted.width(), width)), std::max(1, std::min(wanted.height(), height))};
}

QPoint insidePosition(const QPoint &wanted, const QSize &frameSize, const QRect &available)
{
    const int x = std::max(available.left(), std::min(wanted.x(), available.right() + 1 - frameSize.width()));
    const int y = std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - frameSize.height()));
    return {x, y};
}

QRect availableGeometry(const QWidget *window)
{
    const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QScreen *screen = parent ? parent->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget *window)
{
    if (window->isVisible())
        return marginsOf(window);
    if (const QWidget *parent = window->parentWidget(); parent && parent->window()->isVisible())
        return marginsOf(parent->window());
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && !other->isMinimized())
            return marginsOf(other);
    }
    return {};
}

QSize fixSize(QWidget *window, const QSize &wanted)
{
    const QRect available = availableGeometry(window);
    const QSize size = available.isValid() ? fittingSize(wanted, frameMargins(window), available) : wanted;
    window->setFixedSize(size);
    return size;
}

void keepOnScreen(QWidget *window)
{
    const QRect available = availableGeometry(window);
    if (!available.isValid())
        return;
    const QMargins frame = frameMargins(window);
    const QSize frameSize = window->size().grownBy(frame);
    const QPoint inside = insidePosition(window->pos(), frameSize, available);
    if (inside != window->pos())
        window->move(inside);
}

} // namespace WindowFit
