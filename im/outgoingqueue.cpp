#include "im/outgoingqueue.h"

#include "im/bouncereason.h"
#include "im/loginserver.h"
#include "im/utf8.h"

#include <gloox/client.h>
#include <gloox/message.h>

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <unordered_map>

namespace {

// The clock starts at the first call, so its values are only good for comparison with each other.
// A change of the system's date does not age queued messages.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

// The value of attribute name in the opening tag of xml (gloox writes single quotes).
std::string attributeOf(const std::string &xml, const char *name)
{
    const size_t end = xml.find('>');
    // The leading space keeps a short name from matching the tail of a longer one: a search for id
    // does not stop at an attribute called xmlid.
    const std::string key = std::string(" ") + name + "='";
    const size_t at = xml.find(key);
    // A match past the end of the opening tag belongs to a child element and counts as absent.
    if (at == std::string::npos || at > end)
        return std::string();
    const size_t start = at + key.size();
    const size_t close = xml.find('\'', start);
    return close == std::string::npos ? std::string() : xml.substr(start, close - start);
}

// The condition of an error stanza: the first element inside <error>.
std::string errorCondition(const std::string &xml)
{
    const size_t error = xml.find("<error");
    if (error == std::string::npos)
        return std::string();
    const size_t open = xml.find('>', error);
    // A self-closed error element has no child that could name the condition.
    if (open == std::string::npos || xml[open - 1] == '/')
        return std::string();
    const size_t child = xml.find('<', open);
    if (child == std::string::npos || xml.compare(child, 2, "</") == 0)
        return std::string();
    const size_t nameEnd = xml.find_first_of(" />", child + 1);
    // With a child forbidden that carries an xmlns attribute, the name ends at the space and the
    // result is "forbidden".
    return xml.substr(child + 1, nameEnd - child - 1);
}

// The client's count of stanzas sent under stream management, which acknowledgements count
// against; gloox keeps it for its derived classes.
struct SentCounter : gloox::Client
{
    static int of(const gloox::Client *client)
    {
        // Naming the member through the derived class satisfies protected access, while the
        // resulting pointer has a base-class type and so can be applied to a plain gloox::Client
        // without a cast.
        const auto counter = &SentCounter::stanzasSent;
        return (client->*counter)();
    }
};

// How long acknowledgements may lag before new messages wait, at most.
const qint64 kHoldAfterMs = 1000;

// How many acknowledged messages, and for how long, a bounce is still matched against. The
// server returns what a dead session of the peer held when it gives that session up, which
// takes as long as the server waits for a connection that went silent.
const int kAckedKept = 5000;
const qint64 kAckedKeptMs = 30 * 60 * 1000;

} // namespace

OutgoingQueue *OutgoingQueue::instance()
{
    static OutgoingQueue *const queue = [] {
        auto *q = new OutgoingQueue;
        if (QCoreApplication::instance()) {
            q->moveToThread(QCoreApplication::instance()->thread());
        }
        return q;
    }();
    return queue;
}

OutgoingQueue::OutgoingQueue() : m_timer(new QTimer(this))
{
    m_idBase = QStringLiteral("lm%1-").arg(
        QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 12, 16, QLatin1Char('0'));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &OutgoingQueue::expire);

    LoginServer::ClientHooks hooks;
    hooks.made = [this](gloox::Client *client) { made(client); };
    hooks.online = [this](gloox::Client *client) { online(client); };
    hooks.releasing = [this](gloox::Client *client) { releasing(client); };
    hooks.poll = [this](gloox::Client *client) { return poll(client); };
    hooks.previousHandled = [this](gloox::Client *client, int handled) {
        previousHandled(client, handled);
    };
    hooks.wantsPreviousHandled = [this]() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::any_of(m_items.cbegin(), m_items.cend(),
                           [](const Item &item) { return item.previousSeq > 0; });
    };
    LoginServer::instance()->addClientHooks(hooks);
}

void OutgoingQueue::setFailureSink(Kind kind, FailureSink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (kind == GroupChat)
        m_groupSink = std::move(sink);
    else
        m_chatSink = std::move(sink);
}

void OutgoingQueue::setAckSink(Kind kind, AckSink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (kind == GroupChat)
        m_groupAckSink = std::move(sink);
    else
        m_chatAckSink = std::move(sink);
}

void OutgoingQueue::setGroupReady(std::function<bool(const QString &)> ready)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // drain() calls this function with the queue's lock held, so it must not call back into the
    // queue.
    m_groupReady = std::move(ready);
}

void OutgoingQueue::setAckTimeout(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also sets how long new messages go on flowing without an answer: the smaller of kHoldAfterMs
    // and half of ms, so 1000 for 6000 but 400 for 800. A deadline already running is not moved.
    m_ackTimeoutMs = ms;
}

void OutgoingQueue::setDeliveryLimit(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Applies to messages already queued too, since expire() reads the limit at each tick.
    m_deliveryLimitMs = ms;
}

int OutgoingQueue::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_items.size();
}

void OutgoingQueue::enqueue(Kind kind, const QString &to, const QString &body, const QString &uuid)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Item item;
        item.kind = kind;
        item.to = to;
        item.body = body;
        item.uuid = uuid;
        item.id = Utf8::toStd(m_idBase + QString::number(++m_nextId));
        item.queuedAt = monotonicMs();
        // Sent again: a bounce of the earlier copy no longer says anything about it.
        if (kind != Receipt)
            forgetAcknowledged(uuid);
        // The expiry timer runs only while something waits, so an idle client is not woken.
        if (m_items.isEmpty())
            QMetaObject::invokeMethod(m_timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
        m_items.append(item);
        // Without an online client the queue waits for one; a drain on its way takes this too.
        if (!m_client || m_drainPosted)
            return;
        m_drainPosted = true;
    }
    postDrain();
}

void OutgoingQueue::postDrain()
{
    if (!LoginServer::instance()->post([this](gloox::Client *client) { drain(client); })) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A refused post must clear the flag, or later enqueue() calls would rely on a drain that
        // is not coming.
        m_drainPosted = false;
    }
}

void OutgoingQueue::made(gloox::Client *client)
{
    const QString account = Utf8::fromStd(client->jid().bare());
    QVector<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // What one user wrote never goes out from another user's account.
        if (!m_account.isEmpty() && account.compare(m_account, Qt::CaseInsensitive) != 0) {
            dropped.swap(m_items);
            m_acked.clear();
            m_ackedOrder.clear();
            m_ackedByUuid.clear();
        }
        m_account = account;
    }
    if (!dropped.isEmpty()) {
        qDebug() << "OutgoingQueue: another account signed in," << dropped.size()
                 << "messages not sent";
        report(dropped, tr("已切换账号，消息未能发出"));
    }
    client->logInstance().registerLogHandler(gloox::LogLevelDebug, gloox::LogAreaXmlIncoming, this);
}

void OutgoingQueue::online(gloox::Client *client)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_client = client;
        m_ackDeadline = -1;
        m_held = false;
        m_uncounted = 0;
        m_streamManaged = true;
        // Whatever the server said of the lost stream has been applied by now; what is left
        // of it goes out again.
        for (Item &item : m_items) {
            item.seq = 0;
            item.previousSeq = 0;
        }
        m_drainPosted = false;
    }
    // On the client's own thread: runs as soon as the login callbacks return.
    drain(client);
}

void OutgoingQueue::releasing(gloox::Client *client)
{
    client->logInstance().removeLogHandler(this);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_client != client)
        return;
    m_client = nullptr;
    m_ackDeadline = -1;
    m_drainPosted = false;
    m_held = false;
    int unacknowledged = 0;
    for (Item &item : m_items) {
        if (item.seq > 0) {
            ++unacknowledged;
            item.previousSeq = item.seq;
        }
        item.seq = 0;
    }
    if (unacknowledged > 0)
        qDebug() << "OutgoingQueue: connection ended," << unacknowledged
                 << "messages not acknowledged, sent again after the next login unless the "
                    "server has them";
}

// Works in three steps: picks the unsent messages under the lock, sends copies without it, then
// writes the sequence numbers back under it. Runs on the client's receive thread.
void OutgoingQueue::drain(gloox::Client *client)
{
    QVector<int> batch;
    QVector<Item> toSend;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_drainPosted = false;
        // A posted drain can arrive after its client has gone offline or been replaced.
        if (client != m_client)
            return;
        m_blocked = false;
        // While the server is slow to acknowledge, new messages wait here rather than in a
        // socket that may be dead: what a dead connection swallowed is sent again, and less
        // of it reaches the server twice.
        const qint64 silentFor =
            m_ackDeadline < 0 ? 0 : monotonicMs() - (m_ackDeadline - m_ackTimeoutMs);
        // The wait began at the deadline less the timeout. With a timeout of 6000 and a deadline
        // of 16000 it began at 10000, so from 11001 on the silence exceeds 1000 and sending is
        // held; poll() tries again later.
        if (silentFor > qMin(kHoldAfterMs, qint64(m_ackTimeoutMs / 2))) {
            m_held = true;
            return;
        }
        m_held = false;
        for (int i = 0; i < m_items.size(); ++i) {
            const Item &item = m_items.at(i);
            // A number other than 0 means the message is already on this stream and awaits its
            // acknowledgement.
            if (item.seq != 0)
                continue;
            // A room is joined again after each login; its messages wait until it is.
            if (item.kind == GroupChat && m_groupReady && !m_groupReady(item.to)) {
                // Only this room's messages are passed over, the others still go out; the flag
                // makes poll() drain again.
                m_blocked = true;
                continue;
            }
            batch.append(i);
            toSend.append(item);
        }
    }
    if (toSend.isEmpty())
        return;

    // Sent without the lock: a full socket must not hold up the scene's sends.
    QVector<int> seqs;
    seqs.reserve(toSend.size());
    QString lastTo;
    gloox::JID to;
    for (const Item &item : qAsConst(toSend)) {
        // Consecutive messages to one recipient share a parsed JID.
        if (lastTo.isNull() || item.to != lastTo) {
            lastTo = item.to;
            to = gloox::JID(Utf8::toStd(item.to));
        }
        const bool group = item.kind == GroupChat;
        // A one-to-one message gets a fresh thread id, a group message none.
        gloox::Message message(group ? gloox::Message::Groupchat : gloox::Message::Chat, to,
                               Utf8::toStd(item.body), gloox::EmptyString,
                               group ? gloox::EmptyString : client->getID());
        message.setID(item.id);
        const int before = SentCounter::of(client);
        client->send(message);
        const int after = SentCounter::of(client);
        // The count moves only when stream management is active. If it goes from 4 to 5 and one
        // raw stanza went out uncounted, the server will reach 6 for this message. An unchanged
        // count gives -1.
        seqs.append(after != before ? after + m_uncounted : -1);
    }
    // One request covers the whole batch, because an acknowledgement is cumulative.
    client->reqStreamManagement();

    std::unordered_map<std::string, int> sent;
    for (int k = 0; k < toSend.size(); ++k)
        sent.emplace(toSend.at(k).id, seqs.at(k));
    std::lock_guard<std::mutex> lock(m_mutex);
    // Items may have expired meanwhile: they are found again by their id.
    bool unmanaged = false;
    auto keep = std::remove_if(m_items.begin(), m_items.end(), [&](Item &item) {
        const auto it = sent.find(item.id);
        if (it == sent.end())
            return false;
        // Without stream management there is no acknowledgement to wait for.
        if (it->second < 0) {
            unmanaged = true;
            // Such a message leaves the queue once sent, and neither sink hears of it.
            return true;
        }
        item.seq = it->second;
        return false;
    });
    m_items.erase(keep, m_items.end());
    if (unmanaged && m_streamManaged) {
        m_streamManaged = false;
        qDebug() << "OutgoingQueue: the server offers no stream management, delivery is not "
                    "confirmed";
    }
    // A deadline already running stays as it is; otherwise steady sending would keep pushing it
    // away and a dead connection would not be noticed.
    if (m_ackDeadline < 0 && !unmanaged)
        m_ackDeadline = monotonicMs() + m_ackTimeoutMs;
}

void OutgoingQueue::uncountedSent(gloox::Client *client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (client == m_client)
        ++m_uncounted;
}

// Uses the same threshold as drain(), so poll() does not start a drain that would at once be held
// again.
bool OutgoingQueue::stillSilent() const
{
    return m_held && m_ackDeadline >= 0 &&
           monotonicMs() - (m_ackDeadline - m_ackTimeoutMs) >
               qMin(kHoldAfterMs, qint64(m_ackTimeoutMs / 2));
}

int OutgoingQueue::poll(gloox::Client *client)
{
    bool drainNow = false;
    int wait = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (client != m_client)
            return -1;
        if (m_ackDeadline >= 0) {
            const qint64 left = m_ackDeadline - monotonicMs();
            if (left <= 0) {
                qDebug() << "OutgoingQueue: no acknowledgement from the server within"
                         << m_ackTimeoutMs << "ms, the connection is taken as lost";
                // Cleared so that the dead connection is reported once.
                m_ackDeadline = -1;
                return LoginServer::kConnectionDead;
            }
            // Time left for the receive loop to wait: 4000 when a 6000 ms wait began 2000 ms ago.
            wait = int(left);
        }
        drainNow = (m_blocked || m_held) && !m_drainPosted && !stillSilent();
    }
    // What came in may have been the join of a room that messages wait for.
    if (drainNow)
        drain(client);
    return wait;
}

void OutgoingQueue::handleLog(gloox::LogLevel, gloox::LogArea area, const std::string &message)
{
    if (area != gloox::LogAreaXmlIncoming)
        return;
    if (message.compare(0, 3, "<a ") == 0) {
        // The namespace check keeps other elements named a from being read as acknowledgements.
        if (message.find("urn:xmpp:sm:") == std::string::npos)
            return;
        const std::string h = attributeOf(message, "h");
        if (!h.empty())
            acknowledged(int(std::strtol(h.c_str(), nullptr, 10)));
    } else if (message.compare(0, 8, "<message") == 0) {
        if (attributeOf(message, "type") != "error")
            return;
        const std::string id = attributeOf(message, "id");
        if (!id.empty())
            bounced(id, errorCondition(message));
    }
}

void OutgoingQueue::acknowledged(int handled)
{
    QVector<Item> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bool waiting = false;
        auto keep = std::stable_partition(m_items.begin(), m_items.end(), [&](const Item &item) {
            if (item.seq > 0 && item.seq <= handled)
                return false;
            waiting = waiting || item.seq > 0;
            return true;
        });
        std::copy(keep, m_items.end(), std::back_inserter(done));
        m_items.erase(keep, m_items.end());
        for (const Item &item : qAsConst(done))
            rememberAcknowledged(item);
        // Progress: the server is alive. Later sends asked for their acknowledgement already.
        m_ackDeadline = waiting ? monotonicMs() + m_ackTimeoutMs : -1;
    }
    reportAcknowledged(done);
}

void OutgoingQueue::previousHandled(gloox::Client *, int handled)
{
    QVector<Item> done;
    int resent = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Numbered on the lost stream up to the server's count: it has them.
        auto keep = std::stable_partition(m_items.begin(), m_items.end(), [&](Item &item) {
            if (item.previousSeq > 0 && handled >= item.previousSeq)
                return false;
            resent += item.previousSeq > 0 ? 1 : 0;
            item.previousSeq = 0;
            return true;
        });
        std::copy(keep, m_items.end(), std::back_inserter(done));
        m_items.erase(keep, m_items.end());
        for (const Item &item : qAsConst(done))
            rememberAcknowledged(item);
    }
    qDebug() << "OutgoingQueue: of the lost connection's unacknowledged messages the server"
             << (handled < 0 ? "could not say which it has;" : "has") << done.size() << ","
             << resent << "go out again";
    reportAcknowledged(done);
}

void OutgoingQueue::reportAcknowledged(const QVector<Item> &done)
{
    AckSink chat;
    AckSink group;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        chat = m_chatAckSink;
        group = m_groupAckSink;
    }
    for (const Item &item : qAsConst(done)) {
        if (item.kind == Receipt || item.uuid.isEmpty())
            continue;
        const AckSink &sink = item.kind == GroupChat ? group : chat;
        if (sink)
            sink(item.uuid);
    }
}

void OutgoingQueue::rememberAcknowledged(const Item &item)
{
    if (item.kind == Receipt || item.uuid.isEmpty())
        return;
    Item kept = item;
    kept.body.clear();
    kept.queuedAt = monotonicMs();
    forgetAcknowledged(item.uuid);
    m_acked[item.id] = kept;
    m_ackedOrder.enqueue(item.id);
    m_ackedByUuid.insert(item.uuid, item.id);
    trimAcknowledged(kept.queuedAt);
}

void OutgoingQueue::forgetAcknowledged(const QString &uuid)
{
    if (uuid.isEmpty())
        return;
    const auto it = m_ackedByUuid.find(uuid);
    if (it == m_ackedByUuid.end())
        return;
    // Its place in m_ackedOrder goes when it is the oldest.
    m_acked.erase(*it);
    m_ackedByUuid.erase(it);
}

void OutgoingQueue::trimAcknowledged(qint64 now)
{
    while (!m_ackedOrder.isEmpty()) {
        const auto it = m_acked.find(m_ackedOrder.head());
        if (it != m_acked.end() && int(m_acked.size()) <= kAckedKept &&
            now - it->second.queuedAt < kAckedKeptMs)
            break;
        if (it != m_acked.end()) {
            const auto byUuid = m_ackedByUuid.find(it->second.uuid);
            if (byUuid != m_ackedByUuid.end() && *byUuid == it->first)
                m_ackedByUuid.erase(byUuid);
            m_acked.erase(it);
        }
        m_ackedOrder.dequeue();
    }
}

void OutgoingQueue::bounced(const std::string &id, const std::string &condition)
{
    QVector<Item> failed;
    bool afterAck = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The timer that trims them does not run while nothing waits.
        trimAcknowledged(monotonicMs());
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).id == id) {
                failed.append(m_items.at(i));
                m_items.remove(i);
                break;
            }
        }
        if (failed.isEmpty()) {
            const auto it = m_acked.find(id);
            if (it != m_acked.end()) {
                failed.append(it->second);
                m_ackedByUuid.remove(it->second.uuid);
                m_acked.erase(it);
                afterAck = true;
            }
        }
    }
    if (failed.isEmpty())
        return;
    const QString text = Utf8::fromStd(condition);
    qDebug() << "OutgoingQueue: message to" << failed.first().to << "returned by the server"
             << (afterAck ? "after acknowledging it:" : ":") << text;
    report(failed, BounceReason::text(text, failed.first().kind == GroupChat));
}

// Reads m_client, so the caller holds the lock. The tests go from the widest cause to the
// narrowest: no connection, then a room not joined, then a missing acknowledgement.
QString OutgoingQueue::expiryReason(const Item &item) const
{
    if (!m_client)
        return tr("网络连接已断开，消息未能发出");
    if (item.seq == 0 && item.kind == GroupChat)
        return tr("未能进入该群，消息未能发出");
    return tr("服务器没有确认收到该消息");
}

void OutgoingQueue::expire()
{
    QVector<QPair<Item, QString>> failed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const qint64 now = monotonicMs();
        trimAcknowledged(now);
        for (int i = m_items.size() - 1; i >= 0; --i) {
            if (now - m_items.at(i).queuedAt < m_deliveryLimitMs)
                continue;
            failed.prepend(qMakePair(m_items.at(i), expiryReason(m_items.at(i))));
            m_items.remove(i);
        }
        // Started again by the next message queued (under this lock, so none is missed).
        if (m_items.isEmpty())
            m_timer->stop();
    }
    for (const auto &f : qAsConst(failed)) {
        qDebug() << "OutgoingQueue: message to" << f.first.to
                 << "not delivered in time:" << f.second;
        report({f.first}, f.second);
    }
}

// Must be called without the lock. The sinks run on the caller's thread: the timer's for expire(),
// the receive thread for bounced(). Unlike the acknowledgement sinks, they are also called with an
// empty uuid.
void OutgoingQueue::report(const QVector<Item> &failed, const QString &reason)
{
    FailureSink chat;
    FailureSink group;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        chat = m_chatSink;
        group = m_groupSink;
    }
    for (const Item &item : failed) {
        // A receipt that could not go out concerns a message received; the log says it.
        if (item.kind == Receipt) {
            qDebug() << "OutgoingQueue: receipt to" << item.to << "not delivered:" << reason;
            continue;
        }
        const FailureSink &sink = item.kind == GroupChat ? group : chat;
        if (sink)
            sink(item.uuid, reason);
    }
}

void OutgoingQueue::failWaiting(Kind kind, const QString &to, const QString &reason)
{
    QVector<Item> failed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto keep = std::stable_partition(m_items.begin(), m_items.end(), [&](const Item &item) {
            return item.kind != kind || item.seq != 0 || item.to != to;
        });
        std::copy(keep, m_items.end(), std::back_inserter(failed));
        m_items.erase(keep, m_items.end());
    }
    if (failed.isEmpty())
        return;
    qDebug() << "OutgoingQueue:" << failed.size() << "messages to" << to << "not sent:" << reason;
    report(failed, reason);
}
