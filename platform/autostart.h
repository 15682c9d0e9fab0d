#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Start at user log-on. On Linux this is an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<id>.desktop, that desktop sessions run when the user logs on.
// A program run from an installed package starts through a copy of its installed desktop
// entry, so the entry keeps the package's names, icon and translations; a program run from
// elsewhere (a build tree) gets an entry of its own.
namespace Platform {
namespace AutoStart {

QString entryPath(const QString &id);
// The desktop entry's Exec value that runs the program with no arguments.
QString execLine(const QString &program);
// The first word of an Exec value (as the desktop entry stores it), with its quoting and
// escapes undone: the program the entry runs, as written. Empty when there is none.
QString execWord(const QString &exec);
// The value of a key of a desktop entry's main group as the file stores it (escapes kept);
// empty when missing.
QString entryValue(const QByteArray &entry, const QString &key);

// The desktop entry <id>.desktop of the applications folders (XDG_DATA_HOME, XDG_DATA_DIRS)
// whose Exec runs this program (names looked up on the PATH, links resolved); empty when
// there is none, as for a program run from a build tree.
QString installedEntry(const QString &id, const QString &program);
// An installed entry's text as an autostart entry: the same, with its main group saying
// X-GNOME-Autostart-enabled=true (and not hidden).
QByteArray autostartCopy(const QByteArray &installed);
// The entry written for a program without an installed entry.
QByteArray generatedEntry(const QString &displayName, const QString &program);

// Writes the entry for the program (a copy of the installed entry where there is one) and
// removes the entries of the earlier names, so that one entry is left; false when the entry
// cannot be written.
bool enable(const QString &id, const QString &displayName, const QString &program,
            const QStringList &earlierIds = QStringList());
// Removes the entry and those of the earlier names; true when none is left.
bool disable(const QString &id, const QStringList &earlierIds = QStringList());
// Whether the entry, or one of an earlier name, is there.
bool isEnabled(const QString &id, const QStringList &earlierIds = QStringList());
// An entry left under an earlier name becomes the entry of this program under the current
// name; nothing happens when there is none. False when it could not be rewritten.
bool moveEarlierEntry(const QString &id, const QString &displayName, const QString &program,
                      const QStringList &earlierIds);

} // namespace AutoStart
} // namespace Platform
