#pragma once

#include <QString>

// Reads and writes single values of the record files and of setting.ini (Qt INI files that
// QSettings and other client processes read and write as well).
//
// Records: a parsed copy of each file is kept and used while the file is unchanged on disk;
// a write appends the value's section to the file under QSettings' own lock file, so any
// QSettings reader sees it (a later key wins over an earlier one), and the file is
// rewritten compactly once the appended sections outnumber its records. Settings
// (Rewrite): every write rewrites the file whole, as QSettings formats it.
//
// A write never waits for the lock longer than a moment: when another process holds it,
// the value is kept in memory, in order with the later writes of the same file, and a timer
// on the main thread writes them once the lock is free; reads see the kept values, and a
// last, bounded attempt is made at exit. Nothing is written through a link: the file's
// folder is reached as DataWrite does, the file is appended to only when it is a plain file,
// and a rewrite replaces the entry under its name; a write refused so is logged and dropped.
namespace RecordStore {

enum class Mode { Append, Rewrite };

QString value(const QString &strFile, const QString &strGroup, const QString &strKey);
void setValue(const QString &strFile, const QString &strGroup, const QString &strKey,
              const QString &strValue, Mode mode = Mode::Append);
// The value a write still waiting for the lock holds for the key; false when none waits.
bool pendingValue(const QString &strFile, const QString &strGroup, const QString &strKey,
                  QString *strValue);
// Writes what waits, waiting for each file's lock up to iWaitMs; false when some still waits.
bool flush(int iWaitMs);

// A key as QSettings stores it: no empty, leading or trailing "/" components.
QString normalizedKey(const QString &strKey);
// The INI text of a key (or group name) and of a text value, as QSettings writes them.
QByteArray escapedKey(const QString &strKey);
QByteArray escapedValue(const QString &strValue);

} // namespace RecordStore
