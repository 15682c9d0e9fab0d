/*
 * Wraps a process-shared robust pthread mutex. lock() and lockFor() turn EOWNERDEAD into a report
 * that the last holder ended and repair the mutex at once, while probe() only tries it and lets go
 * again. holdForProcess() parks a thread on the mutex, so that a try from another process shows
 * whether this one still runs.
 */
#include "platform/robustmutex.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <time.h>

namespace Platform {

namespace {

// Shared by the keeping thread and the one waiting for it to take the mutex.
struct Keeper
{
    RobustMutex *mutex = nullptr;
    std::mutex guard;
    std::condition_variable answered;
    bool done = false;
    bool taken = false;
};

// Owns its argument, a shared_ptr on the heap, and frees it here. The Keeper itself lives until
// both threads have dropped their reference.
void *keep(void *argument)
{
    std::shared_ptr<Keeper> keeper;
    keeper.swap(*static_cast<std::shared_ptr<Keeper> *>(argument));
    delete static_cast<std::shared_ptr<Keeper> *>(argument);
    bool ended = false;
    const bool taken = keeper->mutex->lock(&ended);
    {
        // Set under the guard so that the waiting thread cannot miss the wake-up between testing
        // done and going to sleep.
        std::lock_guard<std::mutex> lock(keeper->guard);
        keeper->done = true;
        keeper->taken = taken;
    }
    keeper->answered.notify_all();
    // The loop below never returns, so a reference kept here would never be released.
    keeper.reset();
    if (!taken)
        return nullptr;
    // Every signal is blocked on this thread: it only waits for the process to end.
    for (;;)
        ::pause();
}

} // namespace

bool RobustMutex::initialise()
{
    pthread_mutexattr_t attributes;
    if (::pthread_mutexattr_init(&attributes) != 0)
        return false;
    const bool set = ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                     ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                     ::pthread_mutex_init(&m_mutex, &attributes) == 0;
    ::pthread_mutexattr_destroy(&attributes);
    return set;
}

bool RobustMutex::lock(bool *holderEnded)
{
    *holderEnded = false;
    const int result = ::pthread_mutex_lock(&m_mutex);
    // With EOWNERDEAD the caller already owns the mutex. Unlocking it without a successful
    // pthread_mutex_consistent makes it unusable for everyone: later attempts get ENOTRECOVERABLE.
    if (result == EOWNERDEAD) {
        *holderEnded = true;
        if (::pthread_mutex_consistent(&m_mutex) == 0)
            return true;
        ::pthread_mutex_unlock(&m_mutex);
        return false;
    }
    return result == 0;
}

RobustMutex::Wait RobustMutex::lockFor(int timeoutMs, bool *holderEnded)
{
    *holderEnded = false;
    // Tries again every millisecond: the lock is held for short accesses only, and a try
    // is what every checker of threads understands.
    struct timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // The try comes before the clock is looked at, so a timeout of 0 still makes one attempt.
        const int result = ::pthread_mutex_trylock(&m_mutex);
        if (result == 0)
            return Wait::Locked;
        if (result == EOWNERDEAD) {
            *holderEnded = true;
            if (::pthread_mutex_consistent(&m_mutex) == 0)
                return Wait::Locked;
            ::pthread_mutex_unlock(&m_mutex);
            return Wait::Unusable;
        }
        if (result != EBUSY)
            return Wait::Unusable;
        struct timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 5 s 900 ms to 6 s 100 ms gives 1000 - 800 =
        // 200.
        const long long elapsedMs =
            (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        if (elapsedMs >= timeoutMs)
            return Wait::TimedOut;
        const struct timespec pause = {0, 1000000L};
        ::nanosleep(&pause, nullptr);
    }
}

void RobustMutex::unlock()
{
    ::pthread_mutex_unlock(&m_mutex);
}

RobustMutex::Holder RobustMutex::probe()
{
    switch (::pthread_mutex_trylock(&m_mutex)) {
    case 0:
        ::pthread_mutex_unlock(&m_mutex);
        return Holder::None;
    case EOWNERDEAD:
        ::pthread_mutex_consistent(&m_mutex);
        ::pthread_mutex_unlock(&m_mutex);
        return Holder::Ended;
    case ENOTRECOVERABLE:
        // Nobody can hold it any more; it starts afresh.
        initialise();
        return Holder::Ended;
    // EBUSY ends here, and so does any other error code.
    default:
        return Holder::Running;
    }
}

// A robust mutex belongs to the thread that locked it, not to the process. Locked on the calling
// thread, it would be reported as abandoned when that thread ended, even with the process still
// running.
bool RobustMutex::holdForProcess()
{
    auto keeper = std::make_shared<Keeper>();
    keeper->mutex = this;
    auto *handed = new std::shared_ptr<Keeper>(keeper);
    sigset_t all;
    sigset_t previous;
    // A new thread inherits the signal mask of its creator, so blocking here covers keep() from
    // its first instruction. The caller's own mask is put back right after.
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    const bool started = ::pthread_create(&thread, nullptr, keep, handed) == 0;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        delete handed;
        return false;
    }
    ::pthread_detach(thread);
    std::unique_lock<std::mutex> lock(keeper->guard);
    // Has no time limit: while another holder keeps the mutex, keep() blocks in lock() and this
    // call blocks with it.
    keeper->answered.wait(lock, [&keeper] { return keeper->done; });
    return keeper->taken;
}

} // namespace Platform
