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

void SingleChat::sendThroughSession(const QString &strJid, const QString &body)
{
    const gloox::JID to(utf8(strJid));
    LoginServer::instance()->post([this, to, body](gloox::Client *client) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (client != m_client || !m_online)
                return;
        }
        auto *session = new gloox::MessageSession(client, to, true, 0, true);
        session->send(utf8(body));
        client->disposeMessageSession(session);
    });
}

gloox::Client *SingleChat::getPClient()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client;
}

void SingleChat::setPClient(gloox::Client *pClient)
{
    const QString conference = ImSettings::conferenceDomain();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_client = pClient;
        m_online = false;
        m_conferenceDomain = conference;
        m_session = nullptr;
        m_eventFilter = nullptr;
        m_chatStateFilter = nullptr;
    }
    if (pClient)
        pClient->registerMessageSessionHandler(this, 0);
}

void SingleChat::clientOnline(gloox::Client *pClient)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (pClient == m_client)
        m_online = true;
}

void SingleChat::releaseClient(gloox::Client *pClient)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pClient != m_client)
            return;
        m_client = nullptr;
        m_online = false;
    }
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
    m_sound->play(sound);
    qDebug() << "收到单聊消息，播放声音1" << SoundPlayer::pathOf(sound);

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
        // Only the conference service speaks for rooms; anyone else is not followed.
        if (qs(msg.from().server()).compare(conference, Qt::CaseInsensitive) == 0)
            RoomInvitation::instance()->joinRoom(node + QLatin1Char('@') + conference, user);
        else
            qDebug() << "SingleChat: not a room of the conference service" << qs(msg.from().full());
        return;
    }
    const QString text = ChatBody::normalised(body, QDateTime::currentSecsSinceEpoch());
    const int gid = ChatBody::userIdOfNode(node);
    QMetaObject::invokeMethod(
        this, [this, text, gid]() { emit getSingleMsg(text, gid); }, Qt::QueuedConnection);
}

void SingleChat::handleMessageEvent(const gloox::JID &, gloox::MessageEventType) {}

void SingleChat::handleChatState(const gloox::JID &, gloox::ChatStateType) {}
