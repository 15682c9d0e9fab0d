/*
 * Holds the time rules for requests and the clock that enforces them. A text clock fires once at a
 * fixed deadline; a transfer clock ticks repeatedly and compares the bytes counted in m_moved with
 * a minimum rate. Either way the owner's callback receives the reason as text.
 */
#include "oaclient/requestpolicy.h"

#include "oaclient/transferstall.h"

#include <QTimer>

#include <atomic>

namespace {

std::atomic<int> g_textDeadlineMs{30000};

} // namespace

namespace RequestPolicy {

int textDeadlineMs()
{
    return g_textDeadlineMs.load();
}

void setTextDeadlineMs(int ms)
{
    // Affects only clocks made later, since the constructor copies the value into the timer.
    g_textDeadlineMs.store(ms);
}

qint64 minimumBytesPerSecond()
{
    return 1024;
}

bool isAnswerStatus(int status)
{
    return status >= 200 && status < 300;
}

} // namespace RequestPolicy

RequestClock::RequestClock(QObject *owner, bool transfer, const Expired &onExpired)
    : QObject(owner), m_timer(new QTimer(this)), m_transfer(transfer), m_onExpired(onExpired)
{
    // A transfer has no overall deadline, so its timer repeats.
    m_timer->setSingleShot(!transfer);
    m_timer->setInterval(transfer ? TransferStall::timeoutMs() : RequestPolicy::textDeadlineMs());
    connect(m_timer, &QTimer::timeout, this, &RequestClock::onTick);
    m_timer->start();
}

RequestClock *RequestClock::forText(QObject *owner, const Expired &onExpired)
{
    return new RequestClock(owner, false, onExpired);
}

RequestClock *RequestClock::forTransfer(QObject *owner, const Expired &onExpired)
{
    return new RequestClock(owner, true, onExpired);
}

void RequestClock::stop()
{
    m_timer->stop();
}

void RequestClock::onTick()
{
    const int ms = m_timer->interval();
    if (!m_transfer) {
        m_onExpired(QStringLiteral("no complete answer within %1 ms").arg(ms));
        return;
    }
    // Each window on its own: a trickle of bytes (or of informational answers) keeps no
    // transfer alive, however regularly it comes.
    const qint64 wanted = RequestPolicy::minimumBytesPerSecond() * ms / 1000;
    // Resetting the count makes earlier speed worthless: a 30000 ms window needs 1024 * 30000 /
    // 1000 = 30720 bytes of its own.
    const qint64 moved = m_moved;
    m_moved = 0;
    if (moved < wanted) {
        // Stopped before the callback, so expiry is reported once.
        m_timer->stop();
        m_onExpired(QStringLiteral("%1 bytes moved in %2 ms, fewer than %3")
                        .arg(moved)
                        .arg(ms)
                        .arg(wanted));
    }
}
