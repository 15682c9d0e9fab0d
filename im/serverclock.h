#pragma once

#include <gloox/iqhandler.h>

#include <QDateTime>

#include <atomic>
#include <functional>
#include <mutex>

namespace gloox {
class Client;
}

// The XMPP server's clock as this client can tell it: the client's clock plus the offset
// measured with an entity time request (XEP-0202) after each login. Until an answer came,
// and with a server that does not answer, the offset is 0.
class ServerClock : public gloox::IqHandler
{
public:
    ServerClock();

    // Registers the time element on client; on its receive thread, before it connects.
    static void prepare(gloox::Client *client);
    // Asks client's server for its time; the answer adjusts the offset. On the receive thread.
    void query(gloox::Client *client);
    // The server's time now, in UTC, to the second.
    QDateTime now() const;
    qint64 offsetMs() const { return m_offsetMs; }

    // The client's own clock, in ms since 1970 UTC; tests give one that is off.
    void setLocalClock(std::function<qint64()> clock);

    bool handleIq(const gloox::IQ &iq) override;
    void handleIqID(const gloox::IQ &iq, int context) override;

private:
    qint64 localMs() const;

    std::atomic<qint64> m_offsetMs{0};
    std::atomic<qint64> m_askedAt{0};
    mutable std::mutex m_clockMutex;
    std::function<qint64()> m_localClock; // guarded by m_clockMutex
};
