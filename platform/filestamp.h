#pragma once

#include <QString>
#include <QtGlobal>

namespace Platform {

// What identifies one version of a file's content cheaply: its size, modification time in
// nanoseconds and file identity. A file replaced by a rename (as QSettings saves) gets a
// new identity even when size and time match.
struct FileStamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 identity = 0;

    bool operator==(const FileStamp &other) const
    {
        return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs &&
               identity == other.identity;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

FileStamp fileStamp(const QString &path);

} // namespace Platform
