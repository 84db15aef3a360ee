#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Windows whose size is fixed in twips can be wider or taller than a small screen, or
// one with a large scale factor. These keep every window on the screen it opens on: a
// window keeps its own size and place whenever it fits, and only then shrinks or moves.
namespace WindowFit {

// The largest size, no larger than wanted, of a window whose frame adds frame, that
// fits in available.
QSize fittingSize(const QSize &wanted, const QMargins &frame, const QRect &available);

// The nearest position of a frame of size frameSize at wanted that lies inside
// available (its top-left corner when it is larger than available).
QPoint insidePosition(const QPoint &wanted, const QSize &frameSize, const QRect &available);

// The available geometry (without panels and docks) of the screen window opens on: its
// parent window's screen, else its own.
QRect availableGeometry(const QWidget *window);

// The frame the window system puts around window: its own once it is shown, else that
// of its parent window or of another visible window, else none.
QMargins frameMargins(const QWidget *window);

// Gives window the fixed size wanted, or the largest smaller one that fits with its
// frame on its screen, and returns it.
QSize fixSize(QWidget *window, const QSize &wanted);

// Moves window, with its frame, inside the available geometry of its screen when it is
// not already inside. For a window being shown: its place has been chosen by then.
void keepOnScreen(QWidget *window);

// For a window of a fixed size whose controls stand at fixed places: when it does not
// fit its screen, it takes the size that does and its controls move, as they stand,
// into an area that scrolls (the focus brings each into sight). Call it once the
// controls are made. Nothing changes when the window fits.
void fitToScreen(QWidget *window);

} // namespace WindowFit
