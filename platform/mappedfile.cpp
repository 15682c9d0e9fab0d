/*
 * Maps a file into shared memory in a fixed order: open, check, lock, size, map, prepare, unlock.
 * The file lock covers just the sizing and prepare steps, so later access through data() is not
 * serialized here. A failure at any step ends in close, which leaves the object empty and ready
 * for another open.
 */
#include "platform/mappedfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

MappedFile::~MappedFile()
{
    close();
}

void MappedFile::close()
{
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool MappedFile::open(size_t size, const Prepare &prepare)
{
    close();
    const QByteArray native = QFile::encodeName(m_path);
    do {
        // O_NOFOLLOW makes the open fail when the last part of the path is a link.
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        return false;
    struct stat status;
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        close();
        return false;
    }
    // A process stopped in its prepare step must not hold this one for ever.
    int locked = -1;
    // 500 tries with pauses of 10 ms wait about 5 seconds; an error other than a held lock or a
    // signal ends the wait at once.
    for (int attempt = 0; attempt < 500; ++attempt) {
        locked = ::flock(m_fd, LOCK_EX | LOCK_NB);
        if (locked == 0 || (errno != EWOULDBLOCK && errno != EINTR))
            break;
        ::usleep(10000);
    }
    // A new file has size 0 and is extended with zero bytes, which prepare can recognize as not
    // yet laid out.
    bool ready = locked == 0 && ::fstat(m_fd, &status) == 0 &&
                 (static_cast<size_t>(status.st_size) == size ||
                  ::ftruncate(m_fd, static_cast<off_t>(size)) == 0);
    if (ready) {
        void *data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (data != MAP_FAILED) {
            m_data = data;
            m_size = size;
            ready = prepare(m_data);
        } else {
            ready = false;
        }
    }
    if (locked == 0)
        ::flock(m_fd, LOCK_UN);
    if (!ready)
        close();
    return ready;
}

bool MappedFile::isCurrent() const
{
    if (m_fd < 0)
        return false;
    struct stat opened;
    struct stat named;
    // An inode number is unique only within its device, so both must match.
    return ::fstat(m_fd, &opened) == 0 &&
           ::stat(QFile::encodeName(m_path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace Platform
