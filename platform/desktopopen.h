#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Opens a local file or folder with the program the desktop has for it, and tells the caller
// when there is none. The desktop's opener (xdg-open) is started and watched: it ends with a
// failure at once when no program takes the file; a program it starts may run on. Where
// there is no xdg-open, Qt's desktop services open the file (false there means no program).
namespace Platform {
namespace DesktopOpen {

// Starts opening path. failed runs later, on the caller's thread, when no program could
// open it; context ends the wait for that (failed is then never called). Returns false
// when the opening could not even start (failed is then called too, also later).
bool open(const QString &path, QObject *context, std::function<void()> failed);

// Whether files go through Qt's desktop services only, whose URL handlers a test sets.
void setThroughDesktopServices(bool through);

} // namespace DesktopOpen
} // namespace Platform
