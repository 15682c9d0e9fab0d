#include "faketraymanager.h"

#include <X11/Xlib.h>

FakeTrayManager::FakeTrayManager(const QByteArray &display)
{
    Display *x = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!x)
        return;
    m_display = x;
    m_window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(x, selection, m_window, CurrentTime);
    XSync(x, False);
    m_active = XGetSelectionOwner(x, selection) == m_window;
}

FakeTrayManager::~FakeTrayManager()
{
    if (!m_display)
        return;
    Display *x = static_cast<Display *>(m_display);
    XDestroyWindow(x, m_window);
    XCloseDisplay(x);
}
