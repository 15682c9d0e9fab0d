/*
 * Keeps one process-wide limit in an atomic, so threads may read and change it.
 */
#include "oaclient/transferstall.h"

#include <atomic>

namespace {

std::atomic<int> g_timeoutMs{60000};

} // namespace

namespace TransferStall {

int timeoutMs()
{
    return g_timeoutMs.load();
}

void setTimeoutMs(int ms)
{
    g_timeoutMs.store(ms);
}

} // namespace TransferStall
