#pragma once

#include <gloox/loghandler.h>

#include <QHash>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QVector>

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

class QTimer;

namespace gloox {
class Client;
}

// Every chat stanza the user sends, kept until the server has acknowledged it (stream
// management, XEP-0198). Sends wait here while there is no client or it is still connecting;
// after a re-login what was not acknowledged goes out again, in order, with the same id,
// unless the server says that the lost stream had brought it (it is asked before the new
// session starts).
// A connection that leaves an acknowledgement unanswered for a few seconds is reported dead
// to the receive loop. A message that cannot go out within the delivery limit, or that the
// server bounces, is dropped and reported once through the failure sink of its kind. The
// server may also return a message it has acknowledged already (it could not hand it to the
// peer's session after all): the ids of acknowledged messages are kept for a while, so such
// a bounce is reported as well.
//
// The receive-thread parts (sending, acknowledgements, bounces) run on the thread of the
// client that is online; enqueue() may be called from any thread.
class OutgoingQueue : public QObject, public gloox::LogHandler
{
    Q_OBJECT
public:
    enum Kind { Chat, GroupChat, Receipt };
    // uuid is the scene's uuid of the message (empty when it gave none); reason is a text to
    // show to the user.
    using FailureSink = std::function<void(const QString &uuid, const QString &reason)>;
    // uuid of a message the server has acknowledged: it has left the client for good.
    using AckSink = std::function<void(const QString &uuid)>;

    // Process-wide, created on first use, never destroyed; lives in the GUI thread.
    static OutgoingQueue *instance();

    void enqueue(Kind kind, const QString &to, const QString &body, const QString &uuid);
    // Receives the failures of kind (Chat and Receipt share the one-to-one sink).
    void setFailureSink(Kind kind, FailureSink sink);
    // Receives the acknowledged messages of kind (receipts are not reported). Called on the
    // receive thread, outside the queue's lock.
    void setAckSink(Kind kind, AckSink sink);
    // Whether a group message to roomJid can go out now (the room is joined on the client).
    void setGroupReady(std::function<bool(const QString &roomJid)> ready);

    // Milliseconds an acknowledgement may take before the connection counts as dead.
    void setAckTimeout(int ms);
    // Milliseconds a message may wait before it is given up and reported.
    void setDeliveryLimit(int ms);
    // Messages not yet acknowledged.
    int pending() const;
    // Drops the messages of kind to `to` that have not gone out yet, and reports each with
    // reason (a room that cannot be entered, or was left: they would only wait in vain).
    void failWaiting(Kind kind, const QString &to, const QString &reason);

    // A stanza went out on client past the library's count (a raw element): the server counts
    // it, so later acknowledgements are read one further. On client's receive thread.
    void uncountedSent(gloox::Client *client);

    void handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string &message) override;

private:
    struct Item
    {
        Kind kind = Chat;
        QString to;
        QString body;
        QString uuid;
        std::string id;
        qint64 queuedAt = 0; // monotonic ms
        int seq = 0;         // stream-management number on the online client; 0 = not sent
        // Its number on the stream lost last, until the server has said what it took of it.
        int previousSeq = 0;
    };

    OutgoingQueue();

    void made(gloox::Client *client);
    void online(gloox::Client *client);
    void releasing(gloox::Client *client);
    // Ms until it wants to look again, -1 for no deadline, or LoginServer::kConnectionDead.
    int poll(gloox::Client *client);
    void postDrain();
    // Whether acknowledgements still lag so long that new messages wait; under the lock.
    bool stillSilent() const;
    void drain(gloox::Client *client);
    void acknowledged(int handled);
    // The server's count of what it took on the stream lost last (-1: it could not say).
    void previousHandled(gloox::Client *client, int handled);
    // Reports acknowledged items; without the lock.
    void reportAcknowledged(const QVector<Item> &done);
    void bounced(const std::string &id, const std::string &condition);
    // Keeps an acknowledged message's id for a bounce that may follow; under the lock.
    void rememberAcknowledged(const Item &item);
    void forgetAcknowledged(const QString &uuid);
    void trimAcknowledged(qint64 now);
    void expire();
    void report(const QVector<Item> &failed, const QString &reason);
    QString expiryReason(const Item &item) const;

    mutable std::mutex m_mutex;
    QVector<Item> m_items; // in the order sent
    // Acknowledged messages (not receipts) by stanza id, oldest first in m_ackedOrder; the
    // newest id of each uuid in m_ackedByUuid. queuedAt holds the time of acknowledgement.
    std::unordered_map<std::string, Item> m_acked;
    QQueue<std::string> m_ackedOrder;
    QHash<QString, std::string> m_ackedByUuid;
    gloox::Client *m_client = nullptr; // the online client, touched on its thread
    QString m_account;                 // bare JID the queue belongs to
    bool m_drainPosted = false;
    bool m_blocked = false; // group messages wait for their room
    bool m_held = false;    // new messages wait for acknowledgements that lag
    bool m_streamManaged = true;
    int m_uncounted = 0; // raw stanzas sent on the online client; its receive thread only
    qint64 m_ackDeadline = -1;
    int m_ackTimeoutMs = 6000;
    int m_deliveryLimitMs = 120000;
    quint64 m_nextId = 0;
    QString m_idBase;
    FailureSink m_chatSink;
    FailureSink m_groupSink;
    AckSink m_chatAckSink;
    AckSink m_groupAckSink;
    std::function<bool(const QString &)> m_groupReady;
    QTimer *m_timer = nullptr;
};
