#pragma once

#include <QString>

namespace Platform {

// An advisory lock on a file or folder that the system drops when the holding process ends
// in any way, a crash included. A missing path is created as an empty file. The lock is
// released by unlock() or the destructor.
class FileLock
{
public:
    enum class Mode { Exclusive, Shared };

    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    QString path() const { return m_path; }
    // Waits until the lock can be had. False when the path cannot be opened.
    bool lock(Mode mode = Mode::Exclusive);
    // Takes the lock only when it can be had right now.
    bool tryLock(Mode mode = Mode::Exclusive);
    void unlock();
    bool isLocked() const { return m_locked; }

private:
    bool open();
    bool take(int operation);

    QString m_path;
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace Platform
