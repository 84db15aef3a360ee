/*
 * Keeps fixed-size windows on their screen. fitToScreen calls refit at once, and again through
 * ShowWatch when the window is shown, when its frame is known. refit shrinks the window's full
 * size to the screen with fittingSize. Only when that changes the size does it move the controls
 * into a scrolling area, which a later refit finds by its object name. keepOnScreen then moves the
 * framed window inside the screen. Frame margins are taken from a visible window, since one not
 * yet shown reports no frame.
 */
#include "windowfit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace WindowFit {

namespace {

// The distances between the frame's and the client area's edges. QRect's right and bottom are
// inclusive on both sides, so their differences are the margins.
QMargins marginsOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// refit finds its own area by this name, so a second refit reuses the area instead of wrapping it
// again.
const QString kAreaName = QStringLiteral("WindowFitArea");

// Moves the controls of window, as they stand, into an area that scrolls over all of it.
QScrollArea *scrollingArea(QWidget *window)
{
    // The content keeps the window's full size, so the scrolling range covers every control.
    const QSize full = window->size();
    auto *area = new QScrollArea(window);
    area->setObjectName(kAreaName);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    content->setFixedSize(full);
    area->setWidget(content);
    // The controls stay in the same window, and so in the order Tab takes them in.
    const QObjectList children = window->children();
    // The list is a copy, since moving each child to content changes the window's children.
    for (QObject *object : children) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child == area || child->isWindow())
            continue;
        // Reparenting hides a widget, so its hidden state and geometry are kept and restored.
        const bool hidden = child->isHidden();
        const QRect geometry = child->geometry();
        child->setParent(content);
        child->setGeometry(geometry);
        child->setVisible(!hidden);
    }
    area->show();
    return area;
}

void refit(QWidget *window)
{
    const QRect available = availableGeometry(window);
    if (!available.isValid())
        return;
    auto *area = window->findChild<QScrollArea *>(kAreaName, Qt::FindDirectChildrenOnly);
    // Once the area exists, the window has the fitted size, so the full size comes from the
    // content.
    const QSize full = area ? area->widget()->size() : window->size();
    const QMargins frame = frameMargins(window);
    QSize fitted = fittingSize(full, frame, available);
    if (fitted != full) {
        // Room for the scroll bars, where the screen has it, so that a window too tall
        // only scrolls upright.
        const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
        // Example: a window of 800×900 on a screen leaving 700 in height shrinks upright, so its
        // width gains a bar; 800 + bar by 900 is then fitted again.
        const QSize withBars(full.width() + (fitted.height() < full.height() ? bar : 0),
                             full.height() + (fitted.width() < full.width() ? bar : 0));
        fitted = fittingSize(withBars, frame, available);
    }
    // A window that fits and already has its size is left untouched, with no area made.
    if (fitted == window->size())
        return;
    if (!area)
        area = scrollingArea(window);
    window->setFixedSize(fitted);
    area->setGeometry(QRect(QPoint(0, 0), fitted));
}

class ShowWatch : public QObject
{
public:
    explicit ShowWatch(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            refit(m_window);
            keepOnScreen(m_window);
        }
        // Returning false lets the Show event still reach the window.
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

QSize fittingSize(const QSize &wanted, const QMargins &frame, const QRect &available)
{
    // Example: 1280×720 available with frame margins 8, 31, 8, 8 allows at most 1264×681. Each
    // side is never less than 1.
    const int width = available.width() - frame.left() - frame.right();
    const int height = available.height() - frame.top() - frame.bottom();
    return {std::max(1, std::min(wanted.width(), width)), std::max(1, std::min(wanted.height(), height))};
}

QPoint insidePosition(const QPoint &wanted, const QSize &frameSize, const QRect &available)
{
    // The maximum is applied last, so a frame larger than available goes to its top-left corner.
    // The + 1 is there because right and bottom are inclusive.
    const int x = std::max(available.left(), std::min(wanted.x(), available.right() + 1 - frameSize.width()));
    const int y = std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - frameSize.height()));
    return {x, y};
}

QRect availableGeometry(const QWidget *window)
{
    // A window with a parent opens on its parent window's screen.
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
    // The first other visible top-level window that is not minimized lends its frame.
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
    // A window's pos() is the corner of its frame, so the frame's size is grown by the margins.
    const QSize frameSize = window->size().grownBy(frame);
    const QPoint inside = insidePosition(window->pos(), frameSize, available);
    if (inside != window->pos())
        window->move(inside);
}

void fitToScreen(QWidget *window)
{
    refit(window);
    // The frame is known once the window is shown: it may take a little more room.
    window->installEventFilter(new ShowWatch(window));
}

} // namespace WindowFit
