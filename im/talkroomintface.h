#pragma once

#include <gloox/chatstatehandler.h>
#include <gloox/message.h>
#include <gloox/messageeventhandler.h>

#include <QObject>
#include <QString>

namespace gloox {
class ChatStateFilter;
class Client;
class MessageEventFilter;
class MessageSession;
} // namespace gloox

class SoundPlayer;

// The scene's interface to group rooms. Its slots forward to the room registry
// (RoomInvitation); group bodies are built here.
class TalkRoomIntface : public QObject
{
    Q_OBJECT
public:
    // Process-wide, created on first use, never destroyed; lives in the GUI thread.
    static TalkRoomIntface *instance();

public slots:
    bool _bAddGroudRoom(QString jid, QString username);
    bool CreateGroupRoom(QString qname, QString jid, QString users, QString myname, QString uuid);
    bool _bDelGroudRoom(QString jid, QString username);
    void _vAddGroudUser(QString user, QString username, QString jid, QString qname, QString myname,
                        QString uuid);
    void _vDelGroudUser(QString user, QString username, QString jid, QString qname, QString myname,
                        QString uuid);
    void _vReadGroudMsg(QString msg);
    void sendGroudRoomMsg(int msgType, QString msg, QString jid, QString myName,
                          QString strCurrentGroubRoom, QString uuid);
    QString _sErrorString();
    // Leaves the room jid for good (it is not joined again, not even after a restart); false
    // without a connection to the server, when nothing can be left.
    bool leaveGroudRoom(QString jid);
    // Destroys the room jid (the owner's dismissal): its members are put out of it and it
    // is gone from the server. False without a connection or for a room not known.
    bool destroyGroudRoom(QString jid, QString reason);
    // Whether the user has left jid, or was put out of it.
    bool hasLeftGroudRoom(QString jid);
    // Why the server does not let the user into jid (empty when it does).
    QString roomRefusal(QString jid);
    void setPClient(gloox::Client *pClient);
    void _slot_appendGroudMsg(QString nike, QString name);
    void _slot_cteatGroudObj(QString strStartTime, QString nike, QString name,
                             QString groubnumbername);

    // Connected to nothing; kept for the scene's declarations.
    void handleMessageSession(gloox::MessageSession *session);
    void handleMessage(const gloox::Message &msg, gloox::MessageSession *session);
    void handleMessageEvent(const gloox::JID &from, gloox::MessageEventType event);
    void handleChatState(const gloox::JID &from, gloox::ChatStateType state);

signals:
    void _sig_cteatGroudObj(QString strStartTime, QString nike, QString name,
                            QString groupnumbername);
    void _sig_appendGroudMsg(QString nike, QString name);
    // A message given to sendGroudRoomMsg could not be delivered: the group is not known, the
    // server returned it, or it did not reach the group within two minutes. uuid is the
    // uuid the scene passed to sendGroudRoomMsg (the one in the message's body), empty when
    // it gave none; reason is a plain sentence to show. Once per message, on the GUI thread.
    void sigSendFailed(QString uuid, QString reason);
    // The server acknowledged the message with this uuid: it has left the client for good
    // (sigSendFailed never follows). On the GUI thread.
    void sigSendAcked(QString uuid);
    // CreateGroupRoom could not make the group (no connection, no free room number, or the
    // server did not accept the group's settings); no _sig_cteatGroudObj follows.
    void sigCreateRoomFailed(QString reason);
    // The server refused to let the user into the room jid, for the reason given in plain
    // words; the join is tried again later. Once per reason until the room is entered.
    void sigRoomUnavailable(QString jid, QString reason);
    // The room jid, refused before, was entered.
    void sigRoomEntered(QString jid);
    // The user is out of the room jid for good (dismissed, or removed by its owner).
    void sigRoomGone(QString jid, QString reason);
    // destroyGroudRoom was refused by the server; the user has left the room all the same.
    void sigDestroyRoomFailed(QString jid, QString reason);

private:
    TalkRoomIntface();

    gloox::Client *m_client = nullptr;
    gloox::MessageSession *m_session = nullptr;
    gloox::MessageEventFilter *m_eventFilter = nullptr;
    gloox::ChatStateFilter *m_chatStateFilter = nullptr;
    SoundPlayer *m_sound = nullptr;
};
