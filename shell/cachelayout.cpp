#include "shell/cachelayout.h"

#include "shell/datawrite.h"
#include "shell/fileio.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace CacheLayout {

QString kindFolderName(int kind)
{
    switch (kind) {
    case Picture:
        return QStringLiteral("img");
    case Voice:
        return QStringLiteral("voice");
    default:
        return QStringLiteral("file");
    }
}

QString monthFolder(int kind, const QDate &month)
{
    // With the year first and a two-digit month, the folder names sort in time order.
    return FileIo::fileRoot() + QStringLiteral("/lumora_kvt/Cache/") + kindFolderName(kind) + "/" +
           month.toString(QStringLiteral("yyyy-MM")) + "/";
}

bool ensureFolder(const QString &path)
{
    QString error;
    const int folder = DataWrite::openFolder(path, true, &error);
    if (folder < 0)
        return false;
    ::close(folder);
    return true;
}

} // namespace CacheLayout
