#pragma once

#include <pthread.h>

namespace Platform {

// A mutex that lives in memory shared by several processes (a mapped file) and survives
// the end of a holder: when a holding thread ends in any way, a crash included, the system
// marks the mutex, and the next one to take it learns that its holder is gone.
// Placed in the shared memory itself; initialise() it once, before any process uses it.
class RobustMutex
{
public:
    enum class Holder { None, Running, Ended };

    bool initialise();
    // Waits for the mutex. *holderEnded tells that the previous holder ended while holding
    // it (what it guards may be half changed). False when the mutex is unusable.
    bool lock(bool *holderEnded);
    // As lock(), waiting at most timeoutMs; TimedOut when a holder that still runs keeps it
    // (a hung or stopped process) for that long.
    enum class Wait { Locked, TimedOut, Unusable };
    Wait lockFor(int timeoutMs, bool *holderEnded);
    void unlock();
    // Whether someone holds the mutex and still runs. A mutex whose holder has ended is
    // made free again, so the answer Ended is given once.
    Holder probe();
    // Takes the mutex on a thread of its own that lasts as long as the process, so that
    // probe() in another process says Running until this process ends. The memory must stay
    // mapped until then. False when the mutex could not be taken.
    bool holdForProcess();

private:
    pthread_mutex_t m_mutex;
};

} // namespace Platform
