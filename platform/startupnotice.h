#pragma once

#include <QByteArray>

namespace Platform {

// The launch feedback of X11 desktops (startup notification): a launcher shows a busy
// cursor for the program it started until the program's first window appears or the
// program says it is up. A start that only hands over to a running client shows no window
// and says so itself, so the cursor does not spin on until the launcher gives up.
namespace StartupNotice {

// The launcher's id of this start. Read it before the QApplication exists: Qt takes it out
// of the environment when it connects to the display.
QByteArray launcherId();

// Tells the launcher that the start with this id is complete. Does nothing without an id
// or an X display.
void complete(const QByteArray &id);

// The message that says so ("remove: ID=..."), the id quoted when it holds a space, a
// quote or a backslash.
QByteArray removeMessage(const QByteArray &id);

} // namespace StartupNotice
} // namespace Platform
