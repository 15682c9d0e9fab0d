#pragma once

#include <QString>

// Reads and writes single values of the record files (Qt INI files that QSettings and
// other client processes read and write as well) without parsing the whole file on every
// call. A parsed copy of each file is kept and used while the file is unchanged on disk;
// a write appends the value's section to the file under QSettings' own lock file, so any
// QSettings reader sees it (a later key wins over an earlier one), and the file is
// rewritten compactly through QSettings once the appended sections outnumber its records.
namespace RecordStore {

QString value(const QString &strFile, const QString &strGroup, const QString &strKey);
void setValue(const QString &strFile, const QString &strGroup, const QString &strKey,
              const QString &strValue);

// A key as QSettings stores it: no empty, leading or trailing "/" components.
QString normalizedKey(const QString &strKey);
// The INI text of a key (or group name) and of a text value, as QSettings writes them.
QByteArray escapedKey(const QString &strKey);
QByteArray escapedValue(const QString &strValue);

} // namespace RecordStore
