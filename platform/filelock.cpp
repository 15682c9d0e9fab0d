#include "platform/filelock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

FileLock::FileLock(const QString &path) : m_path(path) {}

FileLock::~FileLock()
{
    unlock();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileLock::open()
{
    if (m_fd >= 0)
        return true;
    const QByteArray native = QFile::encodeName(m_path);
    do {
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (m_fd < 0 && errno == EINTR);
    return m_fd >= 0;
}

bool FileLock::lock()
{
    if (m_locked)
        return true;
    if (!open())
        return false;
    int result;
    do {
        result = ::flock(m_fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    m_locked = result == 0;
    return m_locked;
}

bool FileLock::tryLock()
{
    if (m_locked)
        return true;
    if (!open())
        return false;
    m_locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    return m_locked;
}

void FileLock::unlock()
{
    if (!m_locked)
        return;
    ::flock(m_fd, LOCK_UN);
    m_locked = false;
}

quint64 FileLock::readCounter()
{
    if (!open())
        return 0;
    quint64 value = 0;
    return ::pread(m_fd, &value, sizeof value, 0) == sizeof value ? value : 0;
}

bool FileLock::writeCounter(quint64 value)
{
    return open() && ::pwrite(m_fd, &value, sizeof value, 0) == sizeof value;
}

bool FileLock::isCurrent() const
{
    if (m_fd < 0)
        return false;
    struct stat opened;
    struct stat named;
    return ::fstat(m_fd, &opened) == 0 &&
           ::stat(QFile::encodeName(m_path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool FileLock::isHeld(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // A lock taken through a second open file is refused even within the holding process.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace Platform
