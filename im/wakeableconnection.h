#pragma once

#include <gloox/connectionbase.h>

#include <atomic>
#include <mutex>
#include <string>

// A TCP connection for a gloox client that waits on its socket and on a wake-up descriptor
// at the same time. wake() (from any thread) makes a waiting recv() or connect() return at
// once, so the thread driving the client picks up queued work without polling.
class WakeableConnection : public gloox::ConnectionBase
{
public:
    WakeableConnection(gloox::ConnectionDataHandler *cdh, const std::string &host, int port);
    ~WakeableConnection() override;

    // Makes the current or the next wait return at once.
    void wake();
    // Like wake(), and a connect() that is still waiting gives up.
    void abort();
    // A connect() that is still waiting gives up after this many milliseconds.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    // Set by the last wait when it returned because of wake().
    bool woken() const { return m_woken; }
    // Nothing more goes out until the socket is closed: a connection given up ends without
    // closing its stream, so that the server keeps the session for a resumption.
    void dropOutput() { m_dropOutput = true; }

    gloox::ConnectionError connect() override;
    gloox::ConnectionError recv(int timeout = -1) override;
    bool send(const std::string &data) override;
    gloox::ConnectionError receive() override;
    void disconnect() override;
    void cleanup() override;
    void getStatistics(long int &totalIn, long int &totalOut) override;
    gloox::ConnectionBase *newInstance() const override;

private:
    // Waits until fd is ready for events or the wake-up descriptor fires. Returns 1 when fd
    // is ready, 0 on timeout or wake-up, -1 on error.
    int waitFor(int fd, short events, int timeout);
    void drainWake();
    gloox::ConnectionError failConnect(gloox::ConnectionError e);
    void closeSocket();

    int m_socket = -1;
    int m_wakeFd = -1;
    int m_connectTimeoutMs = 30000;
    bool m_woken = false;
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_dropOutput{false};
    std::mutex m_sendMutex;
    std::atomic<long int> m_totalIn{0};
    std::atomic<long int> m_totalOut{0};
};
