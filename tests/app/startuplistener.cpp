/*
 * Rebuilds startup messages from X client messages. The constructor selects property changes on
 * the root window, the event mask these messages are sent with, and messages() drains the queue. A
 * message still incomplete then waits in m_partial for the next call.
 */
#include "startuplistener.h"

#include <X11/Xlib.h>

StartupListener::StartupListener(const QByteArray &display)
{
    Display *x = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!x)
        return;
    m_display = x;
    m_begin = XInternAtom(x, "_NET_STARTUP_INFO_BEGIN", False);
    m_more = XInternAtom(x, "_NET_STARTUP_INFO", False);
    XSelectInput(x, DefaultRootWindow(x), PropertyChangeMask);
    XSync(x, False);
}

StartupListener::~StartupListener()
{
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

QList<QByteArray> StartupListener::messages()
{
    if (!m_display)
        return m_messages;
    Display *x = static_cast<Display *>(m_display);
    while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type != ClientMessage || event.xclient.format != 8)
            continue;
        if (event.xclient.message_type == m_begin)
            m_partial.clear();
        else if (event.xclient.message_type != m_more)
            continue;
        // A zero byte ends the text: 25 characters arrive as 20 in the first piece and 5 before
        // the zero in the second.
        const QByteArray piece(event.xclient.data.b, 20);
        const int end = piece.indexOf('\0');
        m_partial += end < 0 ? piece : piece.left(end);
        if (end >= 0) {
            m_messages.append(m_partial);
            m_partial.clear();
        }
    }
    return m_messages;
}
