#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// Resize cursors for the frameless root window of the scene.
class ResizeQmlWindow : public QObject
{
    Q_OBJECT
public:
    explicit ResizeQmlWindow(QObject *parent = nullptr);

    // Start-up binds the root window; a scene whose frameless window is made later than its
    // root binds that window itself.
    Q_INVOKABLE void bind(QWindow *window);
    QWindow *window() const { return m_window.data(); }

    // Codes 1 to 9 name a 3 by 3 grid of window positions read row by row from the
    // top-left corner, 5 being the inside; other codes leave the cursor unchanged.
    Q_INVOKABLE void setMyCursor(int direct);

private:
    QPointer<QWindow> m_window;
};
