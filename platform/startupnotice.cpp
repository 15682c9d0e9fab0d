#include "platform/startupnotice.h"

#include <X11/Xlib.h>

#include <cstring>

namespace Platform {
namespace StartupNotice {

QByteArray launcherId()
{
    return qgetenv("DESKTOP_STARTUP_ID");
}

QByteArray removeMessage(const QByteArray &id)
{
    QByteArray value = id;
    if (id.contains(' ') || id.contains('"') || id.contains('\\')) {
        value.replace('\\', "\\\\").replace('"', "\\\"");
        value = '"' + value + '"';
    }
    return "remove: ID=" + value;
}

void complete(const QByteArray &id)
{
    if (id.isEmpty())
        return;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    // The messages name a window of their sender.
    const Window sender = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);

    // The text travels with its closing NUL in pieces of 20 bytes: the first piece under
    // the BEGIN type, the others under the plain one, all to the root window.
    const QByteArray text = removeMessage(id) + '\0';
    for (int offset = 0; offset < text.size(); offset += 20) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = sender;
        event.xclient.message_type = offset == 0 ? begin : more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, text.constData() + offset,
                    size_t(qMin(20, int(text.size()) - offset)));
        XSendEvent(display, root, False, PropertyChangeMask, &event);
    }
    XSync(display, False);
    XDestroyWindow(display, sender);
    XCloseDisplay(display);
}

} // namespace StartupNotice
} // namespace Platform
