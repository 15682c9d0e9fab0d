/*
 * Stands between the scene and the room code: calls go down to RoomInvitation, and results come
 * back as signals. The constructor installs the callbacks for both RoomInvitation and
 * OutgoingQueue, so outcomes are reported only once instance() has been called. Outgoing text is
 * wrapped by ChatBody before it is handed on. A message can fail in two ways, at once inside
 * sendGroudRoomMsg() or later through the queue's callback, and both end in sigSendFailed.
 */
#include "im/talkroomintface.h"

#include "im/chatbody.h"
#include "im/outgoingqueue.h"
#include "im/roominvitation.h"
#include "im/soundplayer.h"

#include <gloox/chatstatefilter.h>
#include <gloox/client.h>
#include <gloox/messageeventfilter.h>
#include <gloox/messagesession.h>

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

TalkRoomIntface *TalkRoomIntface::instance()
{
    // The first caller may be on any thread, so the object is moved to the application's thread
    // before anyone gets the pointer. Without an application object it stays on the thread that
    // created it.
    static TalkRoomIntface *const intface = [] {
        auto *t = new TalkRoomIntface;
        if (QCoreApplication::instance())
            t->moveToThread(QCoreApplication::instance()->thread());
        return t;
    }();
    return intface;
}

TalkRoomIntface::TalkRoomIntface() : m_sound(new SoundPlayer)
{
    // The callbacks capture this without a guard, which holds because the instance is never
    // destroyed. All of them are filled in before the sink is handed over.
    RoomInvitation::SceneSink sink;
    // The names change on the way: ids arrives in the slot's strStartTime, room in nike, qname in
    // name and number in groubnumbername. The signal passes them on in that same order.
    sink.created = [this](QString ids, QString room, QString qname, QString number) {
        _slot_cteatGroudObj(ids, room, qname, number);
    };
    sink.message = [this](QString nike, QString name) { _slot_appendGroudMsg(nike, name); };
    // A notice is sent as an ordinary group message of type GroupGeneral. Note the order: the
    // callback gets the room first and the text second, while sendGroudRoomMsg() takes the text
    // first.
    sink.notice = [this](QString room, QString notice, QString myname, QString qname,
                         QString uuid) {
        sendGroudRoomMsg(ChatBody::GroupGeneral, notice, room, myname, qname, uuid);
    };
    sink.createFailed = [this](QString reason) { emit sigCreateRoomFailed(reason); };
    sink.unavailable = [this](QString jid, QString reason) {
        emit sigRoomUnavailable(jid, reason);
    };
    sink.entered = [this](QString jid) { emit sigRoomEntered(jid); };
    sink.gone = [this](QString jid, QString reason) { emit sigRoomGone(jid, reason); };
    sink.destroyFailed = [this](QString jid, QString reason) {
        emit sigDestroyRoomFailed(jid, reason);
    };
    RoomInvitation::instance()->setSceneSink(sink);
    // The callback only queues the signal to this object's thread, so whichever thread the queue
    // reports from, receivers are served from the event loop. uuid and reason are captured by
    // value because the references may be gone by the time the queued call runs.
    OutgoingQueue::instance()->setFailureSink(
        OutgoingQueue::GroupChat, [this](const QString &uuid, const QString &reason) {
            QMetaObject::invokeMethod(
                this, [this, uuid, reason]() { emit sigSendFailed(uuid, reason); },
                Qt::QueuedConnection);
        });
    OutgoingQueue::instance()->setAckSink(OutgoingQueue::GroupChat, [this](const QString &uuid) {
        QMetaObject::invokeMethod(
            this, [this, uuid]() { emit sigSendAcked(uuid); }, Qt::QueuedConnection);
    });
}

bool TalkRoomIntface::_bAddGroudRoom(QString jid, QString username)
{
    return RoomInvitation::instance()->joinRoom(jid, username);
}

bool TalkRoomIntface::CreateGroupRoom(QString qname, QString jid, QString users, QString myname,
                                      QString uuid)
{
    // True says only that the request was passed on. Whether the room came into being is told
    // later by _sig_cteatGroudObj or sigCreateRoomFailed.
    RoomInvitation::instance()->createRoom(qname, jid, users, myname, uuid);
    return true;
}

bool TalkRoomIntface::_bDelGroudRoom(QString, QString)
{
    return false;
}

void TalkRoomIntface::_vAddGroudUser(QString user, QString username, QString jid, QString qname,
                                     QString myname, QString uuid)
{
    RoomInvitation::instance()->addMembers(user, username, jid, qname, myname, uuid);
}

void TalkRoomIntface::_vDelGroudUser(QString user, QString username, QString jid, QString qname,
                                     QString myname, QString uuid)
{
    RoomInvitation::instance()->removeMembers(user, username, jid, qname, myname, uuid);
}

void TalkRoomIntface::_vReadGroudMsg(QString) {}

void TalkRoomIntface::sendGroudRoomMsg(int msgType, QString msg, QString jid, QString myName,
                                       QString strCurrentGroubRoom, QString uuid)
{
    // The time and the uuid become part of the body, so the uuid given to sendRoomMessage() below
    // must be the same one for a later failure or acknowledgement to match the message.
    const QString body = ChatBody::groupBody(msgType, msg, ChatBody::nowSeconds(), uuid, myName,
                                             strCurrentGroubRoom);
    qDebug() << "rooom send msg" << body;
    QString why;
    // A message refused here is reported before this method returns, unlike the queue's failures,
    // which arrive through the event loop. A caller must therefore have stored its uuid before
    // calling.
    if (!RoomInvitation::instance()->sendRoomMessage(jid, body, uuid, &why))
        emit sigSendFailed(uuid, why);
}

QString TalkRoomIntface::_sErrorString()
{
    return QString();
}

bool TalkRoomIntface::leaveGroudRoom(QString jid)
{
    return RoomInvitation::instance()->leaveRoom(jid);
}

bool TalkRoomIntface::destroyGroudRoom(QString jid, QString reason)
{
    return RoomInvitation::instance()->destroyRoom(jid, reason);
}

bool TalkRoomIntface::hasLeftGroudRoom(QString jid)
{
    return RoomInvitation::instance()->hasLeft(jid);
}

QString TalkRoomIntface::roomRefusal(QString jid)
{
    return RoomInvitation::instance()->refusalOf(jid);
}

void TalkRoomIntface::setPClient(gloox::Client *pClient)
{
    // The client is borrowed and not deleted by this class. While it is null,
    // handleMessageSession() ignores sessions.
    m_client = pClient;
}

void TalkRoomIntface::_slot_appendGroudMsg(QString nike, QString name)
{
    emit _sig_appendGroudMsg(nike, name);
}

void TalkRoomIntface::_slot_cteatGroudObj(QString strStartTime, QString nike, QString name,
                                          QString groubnumbername)
{
    qDebug() << "_______________________ 3 ______________________________.";
    emit _sig_cteatGroudObj(strStartTime, nike, name, groubnumbername);
}

void TalkRoomIntface::handleMessageSession(gloox::MessageSession *session)
{
    qDebug() << "handleMessageSession talkroom";
    if (!m_client || !session)
        return;
    // Only one session is held at a time. The previous one is given back to the client before its
    // pointer is overwritten, since nothing else here remembers it.
    if (m_session)
        m_client->disposeMessageSession(m_session);
    m_session = session;
    // The filters attach themselves to the session passed to their constructors, so they must be
    // made after m_session has been replaced.
    m_eventFilter = new gloox::MessageEventFilter(m_session);
    m_chatStateFilter = new gloox::ChatStateFilter(m_session);
}

void TalkRoomIntface::handleMessage(const gloox::Message &, gloox::MessageSession *)
{
    qDebug() << "dir" << QCoreApplication::applicationDirPath();
    const QString sound = QStringLiteral("/mysound/msg3.wav");
    m_sound->play(sound, true);
    qDebug() << "收到群聊消息，播放声音3" << SoundPlayer::pathOf(sound);
    qDebug() << "struser___";
}

void TalkRoomIntface::handleMessageEvent(const gloox::JID &from, gloox::MessageEventType)
{
    qDebug() << "TalkRoomIntface handleMessageEvent:" << QString::fromStdString(from.server());
}

void TalkRoomIntface::handleChatState(const gloox::JID &from, gloox::ChatStateType)
{
    qDebug() << "TalkRoomIntface handleChatState:" << QString::fromStdString(from.server());
}
