/*
 * Turns a position code into a resize cursor on the bound window, which it points to without
 * owning.
 */
#include "shell/resizeqmlwindow.h"

#include <QCursor>
#include <QWindow>

ResizeQmlWindow::ResizeQmlWindow(QObject *parent) : QObject(parent) {}

void ResizeQmlWindow::bind(QWindow *window)
{
    m_window = window;
}

void ResizeQmlWindow::setMyCursor(int direct)
{
    // Opposite positions share a shape: codes 1 and 9 both give SizeFDiagCursor.
    static const Qt::CursorShape shapes[9] = {
        Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
        Qt::SizeHorCursor,   Qt::ArrowCursor,   Qt::SizeHorCursor,
        Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
    };
    if (!m_window || direct < 1 || direct > 9)
        return;
    m_window->setCursor(QCursor(shapes[direct - 1]));
}
