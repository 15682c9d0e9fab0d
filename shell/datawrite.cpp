/*
 * Turns a path into an open folder descriptor, then creates or replaces a file by name relative to
 * that descriptor. openFolder asks splitAtRoot whether the path is confined and picks the confined
 * walk or a plain open. openForWriting and replaceFile both start there and close the folder
 * descriptor themselves. Failures come back as -1 or false, with the reason in the caller's error
 * string.
 */
#include "shell/datawrite.h"

#include "platform/confinedpath.h"
#include "platform/stagedfile.h"
#include "shell/fileio.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char kFolderName[] = "lumora_kvt";

// The root above the client's folder the path lies in, and the rest of the path below it;
// false when the path lies in neither.
bool splitAtRoot(const QString &strPath, QString *root, QString *relative)
{
    // Cleaning folds ".." in the text alone, so lumora_kvt/../x does not count as inside the
    // folder.
    const QString path = QDir::cleanPath(strPath);
    const QStringList roots = {FileIo::documentsLocation(), FileIo::fileRoot()};
    for (const QString &candidate : roots) {
        const QString base = QDir::cleanPath(candidate);
        const QString folder = base + QLatin1Char('/') + QLatin1String(kFolderName);
        // The added slash keeps a sibling such as lumora_kvt2 out. With base /home/u/Documents,
        // /home/u/Documents/lumora_kvt/Cache gives the relative part lumora_kvt/Cache, so the
        // client's folder itself is part of the walk.
        if (path == folder || path.startsWith(folder + QLatin1Char('/'))) {
            *root = base;
            *relative = path.mid(base.size() + 1);
            return true;
        }
    }
    return false;
}

} // namespace

namespace DataWrite {

bool isConfined(const QString &strPath)
{
    QString root, relative;
    return splitAtRoot(strPath, &root, &relative);
}

int openFolder(const QString &strFolder, bool bCreate, QString *error)
{
    QString root, relative;
    if (splitAtRoot(strFolder, &root, &relative)) {
        const int fd = Platform::ConfinedPath::openFolder(root, relative, bCreate, error);
        if (fd < 0)
            qDebug() << "拒绝写入" << strFolder << *error;
        return fd;
    }
    if (bCreate && !QDir(strFolder).exists())
        QDir().mkpath(strFolder);
    int fd;
    do {
        fd = ::open(QFile::encodeName(strFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        *error = strFolder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return fd;
}

QString folderOf(const QString &strPath)
{
    // /a/b gives /a, /a gives / and a bare name gives the current folder.
    const int at = strPath.lastIndexOf(QLatin1Char('/'));
    return at <= 0 ? (at == 0 ? QStringLiteral("/") : QStringLiteral(".")) : strPath.left(at);
}

QString nameOf(const QString &strPath)
{
    return strPath.mid(strPath.lastIndexOf(QLatin1Char('/')) + 1);
}

bool openForWriting(QFile &file, const QString &strPath, QString *error)
{
    const int folder = openFolder(folderOf(strPath), false, error);
    if (folder < 0)
        return false;
    const int fd =
        Platform::ConfinedPath::openFile(folder, nameOf(strPath), O_CREAT | O_TRUNC, error);
    ::close(folder);
    if (fd < 0)
        return false;
    // The QFile owns the descriptor only once this open succeeds; on failure it is closed by hand.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = strPath + QStringLiteral(": not opened");
        return false;
    }
    return true;
}

bool replaceFile(const QString &strPath, const QByteArray &content, QString *error)
{
    const int folder = openFolder(folderOf(strPath), false, error);
    if (folder < 0)
        return false;
    Platform::StagedFile file;
    // The chain stops at the first failure, so commit is not reached after a failed write.
    const bool done = file.open(folder, nameOf(strPath), error) &&
                      file.write(content.constData(), content.size()) && file.commit();
    ::close(folder);
    // Text already in the string is kept, so callers should pass an empty one.
    if (!done && error->isEmpty())
        *error = strPath + QStringLiteral(": not written");
    return done;
}

} // namespace DataWrite
