/*
 * Walks from a root folder to a subfolder one component at a time, opening each inside the
 * descriptor of the one before, and opens or reads files by name in the folder reached. Callers
 * first get a descriptor from openFolder and hand it to the other functions, which work from it
 * and not from the folder's path. A descriptor that is returned belongs to the caller; on failure
 * the ones opened here are closed first.
 */
#include "platform/confinedpath.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A negative iAt opens name as an ordinary path, which is how the root is reached; otherwise name
// is looked up inside that folder. An open interrupted by a signal is tried again.
int openDirectoryAt(int iAt, const char *name, int flags)
{
    int fd;
    do {
        fd = iAt < 0 ? ::open(name, flags) : ::openat(iAt, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

namespace Platform {
namespace ConfinedPath {

int openFolder(const QString &strRoot, const QString &strRelative, bool bCreate, QString *error)
{
    if (strRoot.isEmpty()) {
        *error = QStringLiteral("no root folder");
        return -1;
    }
    // The result of mkpath is not looked at: if the root is still missing, the open below fails
    // and supplies the reason.
    if (bCreate && !QDir(strRoot).exists())
        QDir().mkpath(strRoot);
    int folder = openDirectoryAt(-1, QFile::encodeName(strRoot).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *error = strRoot + QStringLiteral(": ") + systemError(errno);
        return -1;
    }
    QString reached = strRoot;
    const QStringList parts = strRelative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Empty parts are dropped by the split and "." here, so "a//./b" walks the same two
        // folders as "a/b".
        if (part == QLatin1String("."))
            continue;
        reached += QLatin1Char('/') + part;
        if (part == QLatin1String("..")) {
            *error = reached + QStringLiteral(": leads upwards");
            ::close(folder);
            return -1;
        }
        const QByteArray name = QFile::encodeName(part);
        // EEXIST is accepted because the folder may be there already; if the entry is a link or a
        // file instead, the open below refuses it.
        if (bCreate && ::mkdirat(folder, name.constData(), 0777) != 0 && errno != EEXIST) {
            *error = reached + QStringLiteral(": ") + systemError(errno);
            ::close(folder);
            return -1;
        }
        const int next = openDirectoryAt(folder, name.constData(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before close, which may overwrite errno. The parent is closed on success and
        // failure alike, so the walk holds one descriptor between steps.
        const int why = errno;
        ::close(folder);
        if (next < 0) {
            // O_NOFOLLOW gives ELOOP for a link, O_DIRECTORY ENOTDIR for a link on some
            // systems and for a plain file.
            *error = reached + QStringLiteral(": ") +
                     (why == ELOOP || why == ENOTDIR ? QStringLiteral("a link or not a folder")
                                                     : systemError(why));
            return -1;
        }
        folder = next;
    }
    return folder;
}

int openFile(int iFolder, const QString &strName, int iFlags, QString *error)
{
    // O_NOFOLLOW covers the last component only, so a name with a slash could pass through a link
    // on its way.
    if (strName.isEmpty() || strName.contains(QLatin1Char('/')) || strName == QLatin1String(".") ||
        strName == QLatin1String("..")) {
        *error = QStringLiteral("not a plain file name");
        return -1;
    }
    const QByteArray name = QFile::encodeName(strName);
    // Write-only unless the flags ask for reading as well.
    const int access = (iFlags & O_ACCMODE) ? 0 : O_WRONLY;
    int fd;
    do {
        fd = ::openat(iFolder, name.constData(), access | O_NOFOLLOW | O_CLOEXEC | iFlags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = strName + QStringLiteral(": ") +
                 (errno == ELOOP ? QStringLiteral("a link") : systemError(errno));
        return -1;
    }
    // O_NOFOLLOW stops links but not devices or pipes. The type is asked of the open descriptor,
    // so a later change of the name cannot affect the answer.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = strName + QStringLiteral(": not a plain file");
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readFile(int iFolder, const QString &strName, QByteArray *content, bool *bMissing,
              QString *error)
{
    content->clear();
    *bMissing = false;
    const QByteArray name = QFile::encodeName(strName);
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe; the type
        // check then refuses it.
        fd = ::openat(iFolder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) {
            *bMissing = true;
            return true;
        }
        *error = strName + QStringLiteral(": ") +
                 (errno == ELOOP ? QStringLiteral("a link") : systemError(errno));
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = strName + QStringLiteral(": not a plain file");
        ::close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // The bytes read before the error stay in content, so it is only complete when the
        // function returns true.
        if (got < 0) {
            *error = strName + QStringLiteral(": ") + systemError(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        content->append(buffer, int(got));
    }
    ::close(fd);
    return true;
}

QString pathThrough(int iFolder, const QString &strName)
{
    // Descriptor 7 and "a.ini" give "/proc/self/fd/7/a.ini", which works only in this process and
    // while the descriptor is open.
    return QStringLiteral("/proc/self/fd/%1/").arg(iFolder) + strName;
}

} // namespace ConfinedPath
} // namespace Platform
