#include "im/talkroomintface.h"

#include <QCoreApplication>
#include <QThread>

TalkRoomIntface *TalkRoomIntface::instance()
{
    static TalkRoomIntface *const intface = [] {
        auto *t = new TalkRoomIntface;
        if (QCoreApplication::instance())
            t->moveToThread(QCoreApplication::instance()->thread());
        return t;
    }();
    return intface;
}

TalkRoomIntface::TalkRoomIntface() = default;

void TalkRoomIntface::rejoinRooms(gloox::Client *) {}
void TalkRoomIntface::releaseRooms(gloox::Client *) {}
bool TalkRoomIntface::_bAddGroudRoom(QString, QString)
{
    return false;
}
bool TalkRoomIntface::CreateGroupRoom(QString, QString, QString, QString, QString)
{
    return true;
}
bool TalkRoomIntface::_bDelGroudRoom(QString, QString)
{
    return false;
}
void TalkRoomIntface::_vAddGroudUser(QString, QString, QString, QString, QString, QString) {}
void TalkRoomIntface::_vDelGroudUser(QString, QString, QString, QString, QString, QString) {}
void TalkRoomIntface::_vReadGroudMsg(QString) {}
void TalkRoomIntface::sendGroudRoomMsg(int, QString, QString, QString, QString, QString) {}
QString TalkRoomIntface::_sErrorString()
{
    return QString();
}
void TalkRoomIntface::setPClient(gloox::Client *pClient)
{
    m_client = pClient;
}
void TalkRoomIntface::_slot_appendGroudMsg(QString nike, QString name)
{
    emit _sig_appendGroudMsg(nike, name);
}
void TalkRoomIntface::_slot_cteatGroudObj(QString a, QString b, QString c, QString d)
{
    emit _sig_cteatGroudObj(a, b, c, d);
}
void TalkRoomIntface::handleMessageSession(gloox::MessageSession *) {}
void TalkRoomIntface::handleMessage(const gloox::Message &, gloox::MessageSession *) {}
void TalkRoomIntface::handleMessageEvent(const gloox::JID &, gloox::MessageEventType) {}
void TalkRoomIntface::handleChatState(const gloox::JID &, gloox::ChatStateType) {}
