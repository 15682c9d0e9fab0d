#pragma once

#include <gloox/chatstatehandler.h>
#include <gloox/messageeventhandler.h>
#include <gloox/messagehandler.h>
#include <gloox/messagesessionhandler.h>

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <mutex>

namespace gloox {
class ChatStateFilter;
class Client;
class MessageEventFilter;
class MessageSession;
} // namespace gloox

class SoundPlayer;

// One-to-one chat: sends chat bodies and receipts through the current XMPP client and turns
// every one-to-one message that arrives into getSingleMsg. All gloox work runs on the
// receive thread of the client; sends from the GUI thread are handed to it.
class SingleChat : public QObject,
                   public gloox::MessageHandler,
                   public gloox::MessageEventHandler,
                   public gloox::MessageSessionHandler,
                   public gloox::ChatStateHandler
{
    Q_OBJECT
public:
    // Process-wide, created on first use, never destroyed; lives in the GUI thread.
    static SingleChat *instance();

    Q_INVOKABLE void setuser(QString struser);
    Q_INVOKABLE void sendMsg(int msgType, QString strMsg, QString strJid, QString uuid, bool,
                             QString myname);
    Q_INVOKABLE gloox::Client *getPClient();

    // Releases what this object made on pClient (its session and filters). Called on that
    // client's receive thread after its loop ended, before the client is deleted.
    void releaseClient(gloox::Client *pClient);
    // pClient is connected and signed in: sends may go through it from now on.
    void clientOnline(gloox::Client *pClient);
    SoundPlayer *sound() const { return m_sound; }

    // gloox callbacks, all on the receive thread.
    void handleMessage(const gloox::Message &msg, gloox::MessageSession *session) override;
    void handleMessageEvent(const gloox::JID &from, gloox::MessageEventType event) override;
    void handleMessageSession(gloox::MessageSession *session) override;
    void handleChatState(const gloox::JID &from, gloox::ChatStateType state) override;

public slots:
    void _slot_Msgcallbcak(QString jid, QString uuid);
    // Takes a new client and registers this object on it. Called on the client's receive
    // thread before it reads input.
    void setPClient(gloox::Client *pClient);

signals:
    void getSingleMsg(QString strMsg, int gid);
    void _sig_Msgcallbcak(QString strMsg, int gid);

private:
    SingleChat();
    class DrainTicket;
    // Queues body as a chat message to strJid; the receive thread sends the queue.
    void sendThroughSession(const QString &strJid, const QString &body);
    void drainOutbox(gloox::Client *client);
    void dropOutbox();
    void postDrain();
    // On the GUI thread: plays the sound and emits getSingleMsg for each received message.
    void deliverInbox();

    mutable std::mutex m_mutex;
    gloox::Client *m_client = nullptr;
    bool m_online = false;
    QString m_user;
    QString m_conferenceDomain;
    SoundPlayer *m_sound = nullptr;
    QVector<QPair<QString, QString>> m_outbox; // (JID, body), in order
    bool m_drainPending = false;
    QVector<QPair<QString, int>> m_inbox; // (normalised body, gid), in order
    bool m_inboxPosted = false;
    // Receive-thread state, touched only by the thread of m_client.
    gloox::MessageSession *m_session = nullptr;
    gloox::MessageEventFilter *m_eventFilter = nullptr;
    gloox::ChatStateFilter *m_chatStateFilter = nullptr;
};
