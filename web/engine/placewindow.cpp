/*
 * Works out a screen and a rectangle to centre on, falling back from the anchor to the focused
 * window, the pointer's screen and the primary screen. WindowGeometry::placed turns these into the
 * final rectangle, which is then applied.
 */
#include "web/engine/placewindow.h"

#include "web/rules/windowgeometry.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

void placeWindow(QWidget *window, QWidget *anchor)
{
    if (!window)
        return;
    QRect around;
    QScreen *screen = nullptr;
    // A hidden anchor, or one inside the window itself, gives no position to centre on, so the
    // focused window is tried instead.
    if (anchor && anchor->window() != window && anchor->window()->isVisible()) {
        around = anchor->window()->frameGeometry();
        screen = anchor->window()->screen();
    } else if (QWindow *focus = QGuiApplication::focusWindow()) {
        if (focus != window->windowHandle()) {
            around = focus->frameGeometry();
            screen = focus->screen();
        }
    }
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // With no usable rectangle, or one wholly off the available area, the window is centred on the
    // area itself.
    if (!around.isValid() || !area.intersects(around))
        around = area;
    const QSize size = window->size().isEmpty() ? window->sizeHint() : window->size();
    const QRect rect = WindowGeometry::placed(size, area, around.center());
    if (rect.size() != size)
        window->resize(rect.size());
    window->move(rect.topLeft());
}
