/*
 * Wraps flock on a descriptor that is opened at the first lock request and kept until the
 * destructor, so later requests reuse it. Both ways of locking go through take, which records the
 * outcome that unlock relies on.
 */
#include "platform/filelock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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
    // Read access is enough for a lock, and it opens folders as well as files.
    const QByteArray native = QFile::encodeName(m_path);
    do {
        // Creation is a separate second try, because a folder cannot be opened with write access.
        m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0 && errno == ENOENT)
            m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (m_fd < 0 && errno == EINTR);
    return m_fd >= 0;
}

bool FileLock::take(int operation)
{
    if (!open())
        return false;
    int result;
    // A signal may interrupt the wait, which is then resumed; with LOCK_NB a held lock gives
    // EWOULDBLOCK and ends the loop.
    do {
        result = ::flock(m_fd, operation);
    } while (result != 0 && errno == EINTR);
    m_locked = result == 0;
    return m_locked;
}

bool FileLock::lock(Mode mode)
{
    return take(mode == Mode::Shared ? LOCK_SH : LOCK_EX);
}

bool FileLock::tryLock(Mode mode)
{
    return take((mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
}

void FileLock::unlock()
{
    if (!m_locked)
        return;
    ::flock(m_fd, LOCK_UN);
    m_locked = false;
}

} // namespace Platform
