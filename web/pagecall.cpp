#include "web/pagecall.h"

namespace {

// The page call in progress. Commands arrive and are dispatched on the GUI thread only,
// with direct connections, so the whole fan-out of one call runs inside its scope.
PageCall *g_current = nullptr;

} // namespace

PageCall::PageCall() : m_outer(g_current)
{
    g_current = this;
}

PageCall::~PageCall()
{
    g_current = m_outer;
}

bool PageCall::firstRelay(const void *relay, const QString &msg1, const QString &msg2,
                          const QString &msg3)
{
    if (!g_current)
        return true;
    const QString key = QString::number(quintptr(relay), 16) + QChar(0x1f) + msg1 + QChar(0x1f) +
                        msg2 + QChar(0x1f) + msg3;
    if (g_current->m_relayed.contains(key))
        return false;
    g_current->m_relayed.insert(key);
    return true;
}
