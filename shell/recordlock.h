#pragma once

#include <QString>

class QLockFile;

// The lock of a record file, taken with a bounded wait: a lock file whose process has
// ended (killed, or ended and not yet reaped) is removed at once, and a lock that a running
// process keeps for longer than the wait makes the write fail, logged, instead of freezing
// the window.
namespace RecordLock {

int waitMs();
// True when the lock is held.
bool acquire(QLockFile &lock);

} // namespace RecordLock
