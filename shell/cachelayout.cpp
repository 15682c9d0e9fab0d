/*
 * Builds the month folder paths of chat files and creates folders on request.
 */
#include "shell/cachelayout.h"

#include "shell/fileio.h"

#include <QDir>
#include <QFileInfo>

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
    if (QFileInfo(path).isDir())
        return true;
    // mkpath also succeeds when the folder already exists, so one created by another process in
    // the meantime is accepted.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

} // namespace CacheLayout
