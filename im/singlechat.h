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

// One-to-one chat: sends chat bodies and receipts through the outgoing queue, which keeps
// each until the server has it, and turns every one-to-one message with a body that arrives
// into getSingleMsg. All gloox work runs on the receive thread of the client.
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
    // pClient is connected and signed in.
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
    // A message given to sendMsg could not be delivered: the server returned it, or it did not
    // reach the server within two minutes. uuid is the uuid the scene passed to sendMsg (the
    // one in the message's body), so the scene finds its row by it; it is empty when the
    // scene gave none. reason is a plain sentence to show beside the message. Emitted once
    // per message, on the GUI thread. Receipts that cannot be delivered are only logged.
    void sigSendFailed(QString uuid, QString reason);
    // The server acknowledged the message with this uuid: it has left the client for good
    // (sigSendFailed never follows). On the GUI thread.
    void sigSendAcked(QString uuid);

private:
    SingleChat();
    // On the GUI thread: plays the sound and emits getSingleMsg for each received message.
    void deliverInbox();
    // Whether a message with this sender and id was taken already (a copy the server sent
    // again); remembers it otherwise.
    bool seenBefore(const QString &from, const QString &id);

    mutable std::mutex m_mutex;
    gloox::Client *m_client = nullptr;
    bool m_online = false;
    QString m_user;
    QString m_conferenceDomain;
    SoundPlayer *m_sound = nullptr;
    QVector<QPair<QString, int>> m_inbox; // (normalised body, gid), in order
    bool m_inboxPosted = false;
    QVector<QString> m_recentIds; // sender + id of the last messages received, oldest first
    // Receive-thread state, touched only by the thread of m_client.
    gloox::MessageSession *m_session = nullptr;
    gloox::MessageEventFilter *m_eventFilter = nullptr;
    gloox::ChatStateFilter *m_chatStateFilter = nullptr;
};
