#include "im/singlechat.h"

#include "im/chatbody.h"
#include "im/imsettings.h"
#include "im/loginserver.h"
#include "im/roominvitation.h"
#include "im/soundplayer.h"

#include <gloox/chatstatefilter.h>
#include <gloox/client.h>
#include <gloox/message.h>
#include <gloox/messageeventfilter.h>
#include <gloox/messagesession.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QThread>

namespace {

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QString qs(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace

SingleChat *SingleChat::instance()
{
    static SingleChat *const chat = [] {
        auto *c = new SingleChat;
        if (QCoreApplication::instance())
            c->moveToThread(QCoreApplication::instance()->thread());
        return c;
    }();
    return chat;
}

SingleChat::SingleChat() : m_sound(new SoundPlayer) {}

void SingleChat::setuser(QString struser)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_user = struser;
}

void SingleChat::sendMsg(int msgType, QString strMsg, QString strJid, QString uuid, bool,
                         QString myname)
{
    sendThroughSession(strJid,
                       ChatBody::singleBody(msgType, strMsg, ChatBody::nowSeconds(), myname, uuid));
}

void SingleChat::_slot_Msgcallbcak(QString jid, QString uuid)
{
    sendThroughSession(jid, ChatBody::receipt(uuid));
}

// Sends are queued and handed to the receive thread in batches: one hand-over carries
// everything queued until it runs. What is queued while the client is still connecting
// waits and goes out once it is online. A hand-over that never runs (its client went
// away) drops what it would have carried, as a send without a client does, and says so:
// the next client may be another user's.
class SingleChat::DrainTicket
{
public:
    explicit DrainTicket(SingleChat *chat) : m_chat(chat) {}
    ~DrainTicket()
    {
        if (!m_used)
            m_chat->dropOutbox();
    }
    void use() { m_used = true; }

private:
    SingleChat *m_chat;
    bool m_used = false;
};

void SingleChat::sendThroughSession(const QString &strJid, const QString &body)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_client) {
            qDebug() << "singleChat: no connection, message not sent to" << strJid;
            return;
        }
        m_outbox.append(qMakePair(strJid, body));
        if (m_drainPending || !m_online)
            return;
        m_drainPending = true;
    }
    postDrain();
}

void SingleChat::postDrain()
{
    auto ticket = std::make_shared<DrainTicket>(this);
    LoginServer::instance()->post([this, ticket](gloox::Client *client) {
        ticket->use();
        drainOutbox(client);
    });
}

void SingleChat::dropOutbox()
{
    int dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped = m_outbox.size();
        m_outbox.clear();
        m_drainPending = false;
    }
    if (dropped > 0)
        qDebug() << "singleChat: connection gone," << dropped << "queued messages not sent";
}

void SingleChat::drainOutbox(gloox::Client *client)
{
    QVector<QPair<QString, QString>> outbox;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_drainPending = false;
        // Still connecting: the queue waits for clientOnline.
        if (client == m_client && !m_online)
            return;
        outbox.swap(m_outbox);
        if (client != m_client) {
            if (!outbox.isEmpty())
                qDebug() << "singleChat: connection replaced," << outbox.size()
                         << "queued messages not sent";
            return;
        }
    }
    // Consecutive messages to one peer parse its JID once.
    QString lastText;
    gloox::JID to;
    for (const auto &item : qAsConst(outbox)) {
        if (lastText.isNull() || item.first != lastText) {
            lastText = item.first;
            to = gloox::JID(utf8(item.first));
        }
        // Each message goes out from a session of its own, made and disposed here. Sending the
        // same stanza with ClientBase::send from this frame costs no less, and the library's
        // send tail-calls its mutex unlock, so the thread sanitizer would see an unlock from
        // here of a lock it never saw taken inside the uninstrumented library.
        auto *session = new gloox::MessageSession(client, to, true, 0, true);
        session->send(utf8(item.second));
        client->disposeMessageSession(session);
    }
}

gloox::Client *SingleChat::getPClient()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client;
}

void SingleChat::setPClient(gloox::Client *pClient)
{
    const QString conference = ImSettings::conferenceDomain();
    int dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The scene may hand on the client it got from the login; that one is set already.
        if (pClient == m_client)
            return;
        m_client = pClient;
        m_online = false;
        dropped = m_outbox.size();
        m_outbox.clear();
        m_conferenceDomain = conference;
        m_session = nullptr;
        m_eventFilter = nullptr;
        m_chatStateFilter = nullptr;
    }
    if (dropped > 0)
        qDebug() << "singleChat: new connection," << dropped << "queued messages not sent";
    if (pClient)
        pClient->registerMessageSessionHandler(this, 0);
}

void SingleChat::clientOnline(gloox::Client *pClient)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pClient != m_client)
            return;
        m_online = true;
        if (m_outbox.isEmpty() || m_drainPending)
            return;
        m_drainPending = true;
    }
    // Called on the client's own thread, so the hand-over runs as soon as this returns.
    postDrain();
}

void SingleChat::releaseClient(gloox::Client *pClient)
{
    int dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pClient != m_client)
            return;
        m_client = nullptr;
        m_online = false;
        dropped = m_outbox.size();
        m_outbox.clear();
    }
    if (dropped > 0)
        qDebug() << "singleChat: connection closed," << dropped << "queued messages not sent";
    pClient->registerMessageSessionHandler(nullptr, 0);
    // The filters belong to the session and go with it.
    if (m_session)
        pClient->disposeMessageSession(m_session);
    m_session = nullptr;
    m_eventFilter = nullptr;
    m_chatStateFilter = nullptr;
}

void SingleChat::handleMessageSession(gloox::MessageSession *session)
{
    qDebug() << "handleMessageSession";
    gloox::Client *client = getPClient();
    if (m_session && client)
        client->disposeMessageSession(m_session);
    m_session = session;
    m_session->registerMessageHandler(this);
    m_eventFilter = new gloox::MessageEventFilter(m_session);
    m_eventFilter->registerMessageEventHandler(this);
    m_chatStateFilter = new gloox::ChatStateFilter(m_session);
    m_chatStateFilter->registerChatStateHandler(this);
}

void SingleChat::handleMessage(const gloox::Message &msg, gloox::MessageSession *)
{
    // A bounce of something sent earlier is not a message from the peer.
    if (msg.subtype() == gloox::Message::Error) {
        qDebug() << "SingleChat: error returned by" << qs(msg.from().full());
        return;
    }
    const QString sound = QStringLiteral("/mysound/msg1.wav");
    static const QString soundPath = SoundPlayer::pathOf(sound);
    qDebug() << "收到单聊消息，播放声音1" << soundPath;

    const QString node = qs(msg.from().username());
    const QString body = qs(msg.body());
    if (!ChatBody::isUserNode(node)) {
        QString conference;
        QString user;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            conference = m_conferenceDomain;
            user = m_user;
        }
        m_sound->play(sound);
        // Only the conference service speaks for rooms; anyone else is not followed.
        if (qs(msg.from().server()).compare(conference, Qt::CaseInsensitive) == 0)
            RoomInvitation::instance()->joinRoom(node + QLatin1Char('@') + conference, user);
        else
            qDebug() << "SingleChat: not a room of the conference service" << qs(msg.from().full());
        return;
    }
    const QString text = ChatBody::normalised(body, QDateTime::currentSecsSinceEpoch());
    const int gid = ChatBody::userIdOfNode(node);
    // Messages reach the GUI thread in batches: one hand-over carries all that queued up
    // meanwhile, each with its sound and then its signal, in order.
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inbox.append(qMakePair(text, gid));
        post = !m_inboxPosted;
        m_inboxPosted = true;
    }
    if (post)
        QMetaObject::invokeMethod(this, &SingleChat::deliverInbox, Qt::QueuedConnection);
}

void SingleChat::deliverInbox()
{
    QVector<QPair<QString, int>> inbox;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        inbox.swap(m_inbox);
        m_inboxPosted = false;
    }
    for (const auto &item : qAsConst(inbox)) {
        m_sound->playNow(QStringLiteral("/mysound/msg1.wav"));
        emit getSingleMsg(item.first, item.second);
    }
}

void SingleChat::handleMessageEvent(const gloox::JID &, gloox::MessageEventType) {}

void SingleChat::handleChatState(const gloox::JID &, gloox::ChatStateType) {}
