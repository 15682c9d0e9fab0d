#include "im/singlechat.h"

#include "im/chatbody.h"
#include "im/imsettings.h"
#include "im/loginserver.h"
#include "im/outgoingqueue.h"
#include "im/roominvitation.h"
#include "im/soundplayer.h"
#include "im/utf8.h"

#include <gloox/chatstatefilter.h>
#include <gloox/client.h>
#include <gloox/message.h>
#include <gloox/messageeventfilter.h>
#include <gloox/messagesession.h>
#include <gloox/mucroom.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QThread>

namespace {

QString qs(const std::string &text)
{
    return Utf8::fromStd(text);
}

// Ids remembered to recognise a message the server delivers a second time.
const int kRecentIdsKept = 256;

} // namespace

SingleChat *SingleChat::instance()
{
    static SingleChat *const chat = [] {
        auto *c = new SingleChat;
        // The first call may come from any thread, and queued calls run in the thread the object
        // belongs to. Moving it here, before anyone else has the pointer, makes them run in the
        // GUI thread.
        if (QCoreApplication::instance())
            c->moveToThread(QCoreApplication::instance()->thread());
        return c;
    }();
    return chat;
}

SingleChat::SingleChat() : m_sound(new SoundPlayer)
{
    // The hooks follow a client's life: it is taken on, marked online and finally given up. Each
    // passes the client along, so that a call about one that is no longer current can be ignored.
    LoginServer::ClientHooks hooks;
    hooks.made = [this](gloox::Client *client) { setPClient(client); };
    hooks.online = [this](gloox::Client *client) { clientOnline(client); };
    hooks.releasing = [this](gloox::Client *client) { releaseClient(client); };
    LoginServer::instance()->addClientHooks(hooks);
    OutgoingQueue::instance()->setFailureSink(
        OutgoingQueue::Chat, [this](const QString &uuid, const QString &reason) {
            // Queued, so the signal is emitted from the GUI thread whichever thread calls the
            // sink. The lambda keeps its own copies of uuid and reason, as it runs after the sink
            // has returned.
            QMetaObject::invokeMethod(
                this, [this, uuid, reason]() { emit sigSendFailed(uuid, reason); },
                Qt::QueuedConnection);
        });
    OutgoingQueue::instance()->setAckSink(OutgoingQueue::Chat, [this](const QString &uuid) {
        QMetaObject::invokeMethod(
            this, [this, uuid]() { emit sigSendAcked(uuid); }, Qt::QueuedConnection);
    });
}

void SingleChat::setuser(QString struser)
{
    // handleMessage() reads this name on the receive thread when it joins a room.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_user = struser;
}

void SingleChat::sendMsg(int msgType, QString strMsg, QString strJid, QString uuid, bool,
                         QString myname)
{
    // uuid goes into the body and also beside it, so the queue's sinks can name the message
    // without parsing the body.
    OutgoingQueue::instance()->enqueue(
        OutgoingQueue::Chat, strJid,
        ChatBody::singleBody(msgType, strMsg, ChatBody::nowSeconds(), myname, uuid), uuid);
}

void SingleChat::_slot_Msgcallbcak(QString jid, QString uuid)
{
    // Queued as Receipt, so the sinks set for Chat in the constructor do not report it to the
    // scene.
    OutgoingQueue::instance()->enqueue(OutgoingQueue::Receipt, jid, ChatBody::receipt(uuid), uuid);
}

gloox::Client *SingleChat::getPClient()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client;
}

void SingleChat::setPClient(gloox::Client *pClient)
{
    // Read before m_mutex is taken, so the lock is not held during the call into ImSettings.
    const QString conference = ImSettings::conferenceDomain();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The scene may hand on the client it got from the login; that one is set already.
        if (pClient == m_client)
            return;
        m_client = pClient;
        m_online = false;
        m_conferenceDomain = conference;
        // The session and filters were made on the earlier client and must not be used with the
        // new one.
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
    // A late call for a client already replaced must not mark the current one as online.
    if (pClient == m_client)
        m_online = true;
}

void SingleChat::releaseClient(gloox::Client *pClient)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pClient != m_client)
            return;
        // Cleared first, so getPClient() stops handing out this client before its session is taken
        // down. A second release of the same client then returns at the check above.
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

bool SingleChat::seenBefore(const QString &from, const QString &id)
{
    // Without an id a repeat cannot be told from a new message, so the message is let through.
    if (id.isEmpty())
        return false;
    // The line break keeps the two parts apart: without it, sender "ab" with id "c" and sender "a"
    // with id "bc" would give the same key.
    const QString key = from + QLatin1Char('\n') + id;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_recentIds.contains(key))
        return true;
    m_recentIds.append(key);
    // The 257th key pushes out the oldest one. A repeat does not move its key to the end, so age
    // counts from the first arrival.
    if (m_recentIds.size() > kRecentIdsKept)
        m_recentIds.remove(0, m_recentIds.size() - kRecentIdsKept);
    return false;
}

void SingleChat::handleMessageSession(gloox::MessageSession *session)
{
    qDebug() << "handleMessageSession";
    gloox::Client *client = getPClient();
    // Only one session is kept at a time. Disposing of the old one also removes its filters, which
    // is why their pointers are simply overwritten below.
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
    // Headlines (news, alerts a server or a service pushes) are not chat messages.
    if (msg.subtype() == gloox::Message::Headline) {
        qDebug() << "SingleChat: headline not shown as a chat message" << qs(msg.from().full());
        return;
    }
    // Chat states, read markers, receipts of other clients and the like carry no body: they
    // are not messages.
    const QString body = qs(msg.body());
    if (body.isEmpty())
        return;
    const QString node = qs(msg.from().username());
    if (!ChatBody::isUserNode(node)) {
        // From a room (an invitation, a notice of the service): the room is joined, quietly.
        QString conference;
        QString user;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            conference = m_conferenceDomain;
            user = m_user;
        }
        // Only the conference service speaks for rooms; anyone else is not followed.
        if (qs(msg.from().server()).compare(conference, Qt::CaseInsensitive) == 0) {
            const QString room = node + QLatin1Char('@') + conference;
            // A new invitation lets the user back into a room left earlier; anything else
            // from such a room is ignored.
            const auto *muc = msg.findExtension<gloox::MUCRoom::MUCUser>(gloox::ExtMUCUser);
            if (muc && muc->operation() == gloox::MUCRoom::OpInviteFrom)
                RoomInvitation::instance()->readmit(room);
            RoomInvitation::instance()->joinRoom(room, user);
        } else {
            m_sound->play(QStringLiteral("/mysound/msg1.wav"));
            qDebug() << "SingleChat: not a room of the conference service" << qs(msg.from().full());
        }
        return;
    }
    if (seenBefore(qs(msg.from().bare()), qs(msg.id()))) {
        qDebug() << "SingleChat: message received again, not shown twice" << qs(msg.id());
        return;
    }
    static const QString soundPath = SoundPlayer::pathOf(QStringLiteral("/mysound/msg1.wav"));
    qDebug() << "收到单聊消息，播放声音1" << soundPath;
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
        // Swapping empties m_inbox in one step and frees the lock before the signals go out, so a
        // connected slot may call methods that lock m_mutex. Messages arriving during the loop
        // post a new call.
        inbox.swap(m_inbox);
        m_inboxPosted = false;
    }
    for (const auto &item : qAsConst(inbox)) {
        // Played directly, since play() would queue the sound behind the signal it belongs to.
        m_sound->playNow(QStringLiteral("/mysound/msg1.wav"));
        emit getSingleMsg(item.first, item.second);
    }
}

// gloox requires both handlers, which handleMessageSession() registers; events and chat states are
// dropped here.
void SingleChat::handleMessageEvent(const gloox::JID &, gloox::MessageEventType) {}

void SingleChat::handleChatState(const gloox::JID &, gloox::ChatStateType) {}
