/*
 * Checks that folders and files belong to the current user, using lstat so that a link is judged
 * itself and not by its target.
 */
#include "platform/privatefolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace PrivateFolder {

bool ensure(const QString &strPath, QString *error)
{
    QByteArray path = QFile::encodeName(strPath);
    // With a trailing slash lstat would follow a link to its folder; the size test keeps the root
    // path intact.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    // An existing path is no error yet, as the checks below decide whether it will do.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info;
    if (::lstat(path.constData(), &info) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("not a folder (a link or a file)");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *error = QStringLiteral("belongs to another user");
        return false;
    }
    // Any group or other permission bit refuses the folder: 0750 leaves 050, while 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        *error = QStringLiteral("open to other users");
        return false;
    }
    return true;
}

bool isOwnFileOrMissing(const QString &strPath)
{
    struct stat info;
    if (::lstat(QFile::encodeName(strPath).constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace PrivateFolder
} // namespace Platform
