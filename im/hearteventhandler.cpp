/*
 * Settles waiting pings as their pongs come in.
 */
#include "im/hearteventhandler.h"

#include <gloox/event.h>

HeartEventHandler::HeartEventHandler(QObject *parent) : QObject(parent) {}

void HeartEventHandler::handleEvent(const gloox::Event &event)
{
    if (event.eventType() != gloox::Event::PingPong)
        return;
    int n = m_pendingPings.load();
    // A failed exchange reloads n; a pong that comes after reset() leaves zero, not minus one.
    while (n > 0 && !m_pendingPings.compare_exchange_weak(n, n - 1)) {
    }
}
