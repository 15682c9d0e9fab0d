/*
 * Runs the socket for a gloox client and lets other threads interrupt its waits. connect() and
 * recv() both wait in waitFor(), which polls the socket together with an eventfd that wake()
 * writes to. Received data, a made connection and a lost one go to the handler, with the state set
 * before each connect or disconnect call. send() and disconnect() share a mutex, so a socket is
 * not closed by disconnect() in the middle of a write.
 */
#include "im/wakeableconnection.h"

#include <gloox/connectiondatahandler.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QElapsedTimer>

WakeableConnection::WakeableConnection(gloox::ConnectionDataHandler *cdh, const std::string &host,
                                       int port)
    : gloox::ConnectionBase(cdh)
{
    setServer(host, port);
    // Non-blocking matters for drainWake(), which reads until nothing is left and would otherwise
    // hang on the empty counter.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

WakeableConnection::~WakeableConnection()
{
    closeSocket();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void WakeableConnection::wake()
{
    // The eventfd adds up what is written, so three calls before a wait leave a counter of 3 and
    // cause one wake-up. A wake sent while nobody waits is kept for the next wait.
    const uint64_t one = 1;
    if (m_wakeFd >= 0) {
        const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        (void)n;
    }
}

void WakeableConnection::abort()
{
    m_aborted = true;
    wake();
}

void WakeableConnection::drainWake()
{
    uint64_t value = 0;
    while (::read(m_wakeFd, &value, sizeof value) > 0) {
    }
}

int WakeableConnection::waitFor(int fd, short events, int timeout)
{
    m_woken = false;
    // poll() skips negative descriptors, so if the eventfd could not be made, waits still work but
    // cannot be woken.
    pollfd fds[2] = {{fd, events, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // The counter is emptied at once, or the next poll() would return immediately for a
        // wake-up already seen.
        if (fds[1].revents & POLLIN) {
            drainWake();
            m_woken = true;
        }
        // Errors and hang-ups count as ready, so that the caller's next socket call finds out the
        // cause. If data and a wake-up arrive together, the result is 1 and m_woken is set as
        // well.
        if (fds[0].revents & (events | POLLERR | POLLHUP | POLLNVAL))
            return 1;
        return 0;
    }
}

void WakeableConnection::closeSocket()
{
    if (m_socket >= 0) {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_socket = -1;
    }
}

gloox::ConnectionError WakeableConnection::failConnect(gloox::ConnectionError e)
{
    // The socket is closed and the state set before the handler runs, so the handler already sees
    // a closed connection.
    closeSocket();
    m_state = gloox::StateDisconnected;
    if (m_handler)
        m_handler->handleDisconnect(this, e);
    return e;
}

gloox::ConnectionError WakeableConnection::connect()
{
    if (m_socket >= 0 && m_state >= gloox::StateConnecting)
        return gloox::ConnNoError;
    if (m_server.empty())
        return gloox::ConnNotConnected;
    m_state = gloox::StateConnecting;

    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const std::string service = std::to_string(m_port > 0 ? m_port : 5222);
    addrinfo *found = nullptr;
    if (::getaddrinfo(m_server.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return failConnect(gloox::ConnDnsError);

    // One clock covers all addresses. With a limit of 30000 ms and 12000 ms spent on the first
    // address, the second has 18000 ms left. The name lookup above is not counted.
    QElapsedTimer clock;
    clock.start();
    gloox::ConnectionError result = gloox::ConnConnectionRefused;
    for (addrinfo *a = found; a; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            // A wake-up only means work was queued: it waits until the connection is made.
            int ready = 0;
            for (;;) {
                const int left = m_connectTimeoutMs - int(clock.elapsed());
                ready = left > 0 ? waitFor(fd, POLLOUT, left) : 0;
                if (ready != 0 || !m_woken || m_aborted)
                    break;
            }
            // Writability alone does not mean success, as a refused connection also ends the wait.
            // SO_ERROR tells them apart: 0 means connected, and anything else moves on to the next
            // address.
            int error = ETIMEDOUT;
            socklen_t len = sizeof error;
            if (ready == 1)
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            rc = error == 0 ? 0 : -1;
            // A timeout, an abort or a failed poll ends the whole attempt and leaves the remaining
            // addresses untried.
            if (ready != 1) {
                ::close(fd);
                result = gloox::ConnIoError;
                break;
            }
        }
        // The socket goes back to blocking because send() relies on it: on a non-blocking socket a
        // full buffer would fail with EAGAIN, which send() takes for a broken stream.
        if (rc == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // A peer that stops reading must not hold the driving thread in send() for ever.
            const timeval sendTimeout{20, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
            m_socket = fd;
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_socket < 0)
        return failConnect(result);

    m_state = gloox::StateConnected;
    if (m_handler)
        m_handler->handleConnect(this);
    return gloox::ConnNoError;
}

gloox::ConnectionError WakeableConnection::recv(int timeout)
{
    if (m_socket < 0)
        return gloox::ConnNotConnected;
    const int ready = waitFor(m_socket, POLLIN, timeout);
    // Both a timeout and a wake-up return ConnNoError without data; woken() tells which it was.
    if (ready == 0)
        return gloox::ConnNoError;
    gloox::ConnectionError error = gloox::ConnIoError;
    if (ready == 1) {
        char buffer[16384];
        ssize_t n;
        do {
            n = ::recv(m_socket, buffer, sizeof buffer, 0);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            m_totalIn += n;
            if (m_handler)
                m_handler->handleReceivedData(this, std::string(buffer, size_t(n)));
            return gloox::ConnNoError;
        }
        error = n == 0 ? gloox::ConnStreamClosed : gloox::ConnIoError;
    }
    closeSocket();
    m_state = gloox::StateDisconnected;
    if (m_handler)
        m_handler->handleDisconnect(this, error);
    return error;
}

bool WakeableConnection::send(const std::string &data)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // Empty data and dropped output report success as long as the socket is open, although nothing
    // is written.
    if (m_socket < 0 || data.empty() || m_dropOutput)
        return m_socket >= 0;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(m_socket, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // This also covers the 20 second send timeout. The socket is shut down but not closed,
        // because the driving thread may be polling it and a closed number could be reused by
        // another file.
        if (n <= 0) {
            // The stream is broken: the next recv() reports it.
            ::shutdown(m_socket, SHUT_RDWR);
            return false;
        }
        done += size_t(n);
    }
    // Counted only when all the data went out; a write that breaks halfway adds nothing.
    m_totalOut += long(done);
    return true;
}

gloox::ConnectionError WakeableConnection::receive()
{
    gloox::ConnectionError error = gloox::ConnNoError;
    while (error == gloox::ConnNoError)
        error = recv(-1);
    return error;
}

void WakeableConnection::disconnect()
{
    // The lock makes this wait for a send() in progress. Unlike recv(), it does not tell the
    // handler.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    closeSocket();
    m_state = gloox::StateDisconnected;
}

void WakeableConnection::cleanup()
{
    disconnect();
}

void WakeableConnection::getStatistics(long int &totalIn, long int &totalOut)
{
    totalIn = m_totalIn;
    totalOut = m_totalOut;
}

gloox::ConnectionBase *WakeableConnection::newInstance() const
{
    auto *copy = new WakeableConnection(m_handler, m_server, m_port);
    // The copy shares the handler, address and timeout, but starts with its own wake-up descriptor
    // and no socket.
    copy->setConnectTimeout(m_connectTimeoutMs);
    return copy;
}
