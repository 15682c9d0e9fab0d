/*
 * Claims the tray selection with a one-pixel window and counts the docking requests that reach
 * this connection. The constructor does all the claiming; when the display cannot be opened, the
 * members keep their zero values and the other methods return early.
 */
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
    // XSetSelectionOwner() returns no verdict, so the server is asked who owns the selection now;
    // the claim holds only if it names this window.
    m_active = XGetSelectionOwner(x, selection) == m_window;
    // A new manager says so on the root window, as a real tray does: icons of programs
    // already running dock then.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = DefaultRootWindow(x);
    manager.xclient.message_type = XInternAtom(x, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(m_window);
    XSendEvent(x, DefaultRootWindow(x), False, StructureNotifyMask, &manager);
    XSync(x, False);
    m_opcode = XInternAtom(x, "_NET_SYSTEM_TRAY_OPCODE", False);
}

int FakeTrayManager::dockRequests()
{
    if (!m_display)
        return 0;
    Display *x = static_cast<Display *>(m_display);
    // In the tray protocol opcode 0 asks for docking. The timestamp comes first, so the opcode is
    // in l[1].
    const long requestDock = 0;
    while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == ClientMessage && event.xclient.message_type == m_opcode &&
            event.xclient.data.l[1] == requestDock)
            ++m_dockRequests;
    }
    return m_dockRequests;
}

FakeTrayManager::~FakeTrayManager()
{
    if (!m_display)
        return;
    Display *x = static_cast<Display *>(m_display);
    XDestroyWindow(x, m_window);
    XCloseDisplay(x);
}
