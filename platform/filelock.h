#pragma once

#include <QString>

namespace Platform {

// An advisory lock on a file that the system drops when the holding process ends in any
// way, a crash included. Other processes can therefore tell whether a holder still runs.
// The file is created when missing; the lock is released by unlock() or the destructor.
class FileLock
{
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    QString path() const { return m_path; }
    // Waits until the lock is free. False when the file cannot be opened.
    bool lock();
    // Takes the lock only when it is free right now.
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_locked; }

    // True when some running process (this one included) holds a lock on the file.
    // A missing file is held by nobody.
    static bool isHeld(const QString &path);

private:
    bool open();

    QString m_path;
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace Platform
