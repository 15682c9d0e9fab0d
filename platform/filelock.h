#pragma once

#include <QString>
#include <QtGlobal>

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

    // A number kept in the file's first eight bytes (zero for a new file), for holders to
    // tell each other that something guarded by the lock has changed.
    quint64 readCounter();
    bool writeCounter(quint64 value);
    // Whether the path still names the file this object has open (it may have been removed
    // or replaced since).
    bool isCurrent() const;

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
