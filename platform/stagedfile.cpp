#include "platform/stagedfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A trailing "/" makes the system follow a link in the last place; without it, the entry
// itself is what is looked at.
QByteArray withoutTrailingSlash(const QString &strPath)
{
    QByteArray path = QFile::encodeName(strPath);
    // A lone "/" is kept, while "/tmp//" becomes "/tmp".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

namespace Platform {

StagedFile::~StagedFile()
{
    discard();
}

bool StagedFile::open(const QString &strFolder, const QString &strName, bool bFolderLinkAllowed,
                      QString *error)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    discardLocked();
    if (strName.isEmpty() || strName.contains(QLatin1Char('/')) || strName == QLatin1String(".") ||
        strName == QLatin1String("..")) {
        *error = QStringLiteral("not a plain file name");
        return false;
    }
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!bFolderLinkAllowed)
        flags |= O_NOFOLLOW;
    const QByteArray folder = withoutTrailingSlash(strFolder);
    do {
        m_folder = ::open(folder.constData(), flags);
    } while (m_folder < 0 && errno == EINTR);
    if (m_folder < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_name = QFile::encodeName(strName);
    return createTemporary(error);
}

bool StagedFile::open(int iFolder, const QString &strName, QString *error)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    discardLocked();
    if (strName.isEmpty() || strName.contains(QLatin1Char('/')) || strName == QLatin1String(".") ||
        strName == QLatin1String("..")) {
        *error = QStringLiteral("not a plain file name");
        return false;
    }
    m_folder = ::fcntl(iFolder, F_DUPFD_CLOEXEC, 0);
    if (m_folder < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_name = QFile::encodeName(strName);
    return createTemporary(error);
}

bool StagedFile::createTemporary(QString *error)
{
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        m_tempName = "." + m_name.left(64) + ".part-" +
                     QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        do {
            m_fd = ::openat(m_folder, m_tempName.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        } while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        closeAll();
        return false;
    }
    // Held until the file is committed or discarded, or this process ends: a cleaner
    // tells the file of a running writer from a leftover by it.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    m_written = 0;
    return true;
}

qint64 StagedFile::written() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_written;
}

bool StagedFile::write(const char *data, qint64 size)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    if (m_fd < 0)
        return false;
    // The system may accept fewer bytes than asked for, so the rest is offered again. A size of 0
    // succeeds without a write.
    while (size > 0) {
        const ssize_t done = ::write(m_fd, data, size_t(size));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= done;
        m_written += done;
    }
    return true;
}

bool StagedFile::commit()
{
    std::lock_guard<std::mutex> locker(m_mutex);
    if (m_fd < 0)
        return false;
    // close() can report a write error that was delayed until now. The descriptor is given up even
    // then, so it must not be closed again.
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!closed ||
        ::renameat(m_folder, m_tempName.constData(), m_folder, m_name.constData()) != 0) {
        ::unlinkat(m_folder, m_tempName.constData(), 0);
        closeAll();
        return false;
    }
    // m_written stays as it is, so written() still gives the size after a commit.
    closeAll();
    return true;
}

void StagedFile::discard(bool bRemoveEntry)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    discardLocked(bRemoveEntry);
}

void StagedFile::discardLocked(bool bRemoveEntry)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlinkat(m_folder, m_tempName.constData(), 0);
    }
    if (bRemoveEntry && m_folder >= 0 && !m_name.isEmpty())
        ::unlinkat(m_folder, m_name.constData(), 0);
    closeAll();
}

void StagedFile::closeAll()
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

bool StagedFile::entryExists(const QString &strPath)
{
    struct stat info;
    return ::lstat(withoutTrailingSlash(strPath).constData(), &info) == 0;
}

bool StagedFile::isTemporaryName(const QByteArray &name)
{
    // "." + at most 64 bytes of the name + ".part-" + a 64-bit number in base 36.
    const int mark = name.lastIndexOf(".part-");
    if (!name.startsWith('.') || mark < 2 || mark > 65)
        return false;
    const QByteArray number = name.mid(mark + 6);
    if (number.isEmpty() || number.size() > 13)
        return false;
    for (const char c : number) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

int StagedFile::removeLeftovers(int iFolderFd, qint64 iMinAgeSecs)
{
    const int listed = ::dup(iFolderFd);
    if (listed < 0)
        return 0;
    DIR *folder = ::fdopendir(listed);
    if (!folder) {
        ::close(listed);
        return 0;
    }
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!isTemporaryName(name))
            continue;
        const int fd = ::openat(iFolderFd, name.constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat info;
        struct stat named;
        // A writer holding it runs still; a file written to lately may be an older
        // program's, which holds no lock.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            now - info.st_mtime >= iMinAgeSecs && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(iFolderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == info.st_dev && named.st_ino == info.st_ino &&
            ::unlinkat(iFolderFd, name.constData(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(folder);
    return removed;
}

bool StagedFile::entryExistsIn(int iFolder, const QString &strName)
{
    struct stat info;
    return ::fstatat(iFolder, QFile::encodeName(strName).constData(), &info, AT_SYMLINK_NOFOLLOW) ==
           0;
}

bool StagedFile::isRealFolder(const QString &strPath)
{
    struct stat info;
    return ::lstat(withoutTrailingSlash(strPath).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace Platform
