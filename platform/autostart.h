#pragma once

#include <QString>

// Start at user log-on. On Linux this is an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<name>.desktop, that desktop sessions run when the user logs on.
namespace Platform {
namespace AutoStart {

QString entryPath(const QString &name);
// The desktop entry's Exec value that runs the program with no arguments.
QString execLine(const QString &program);
// Writes the entry for the program; false when the file cannot be written.
bool enable(const QString &name, const QString &program);
// Removes the entry; true when none is left.
bool disable(const QString &name);
bool isEnabled(const QString &name);

} // namespace AutoStart
} // namespace Platform
