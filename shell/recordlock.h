#pragma once

#include <QString>

class QLockFile;

// The lock of a record or settings file (QSettings' own lock file, so every client and
// QSettings itself take turns), taken with a bounded wait: a lock file whose process has
// ended (killed, or ended and not yet reaped) is removed at once; a lock that a running
// process keeps for longer than the wait is not waited for, so the window never freezes
// behind another client. A holder that keeps it longer than the stale time (a stopped
// process) loses it, as with QSettings.
namespace RecordLock {

// How long a write on the main thread may wait: a moment.
int momentMs();
// How long the last attempt at exit may wait.
int exitWaitMs();
// True when the lock is held; false when it could not be had within iWaitMs.
bool acquire(QLockFile &lock, int iWaitMs);

} // namespace RecordLock
