/*
 * Sends both kinds of request through the same private send() and emits each answer as text
 * together with a flag. The flag sits in one field that every send() overwrites, not with the
 * reply it was meant for.
 */
#include "oaclient/chatgetuserinfo.h"

#include "oaclient/lazynetworkmanager.h"
#include "oaclient/replytext.h"
#include "oaclient/sessioncookie.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ChatGetUserInfo::ChatGetUserInfo(QObject *parent) : QObject(parent) {}

ChatGetUserInfo *ChatGetUserInfo::instance()
{
    static ChatGetUserInfo *object = new ChatGetUserInfo;
    return object;
}

void ChatGetUserInfo::getUserInfo(QString cookie, QString strSeverAddress, int flag)
{
    send(cookie, strSeverAddress, flag);
}

void ChatGetUserInfo::sendSignatureToServer(QString cookie, QString strSeverAddress, int flag)
{
    send(cookie, strSeverAddress, flag);
}

void ChatGetUserInfo::send(const QString &cookie, const QString &strSeverAddress, int flag)
{
    m_iFlag = flag;
    lazyNetworkManager(m_pManager, this, &ChatGetUserInfo::replyFinished)
        ->get(SessionCookie::request(strSeverAddress, cookie));
}

void ChatGetUserInfo::replyFinished(QNetworkReply *reply)
{
    // Deletion waits for the event loop, so the reply can still be read on the next line.
    reply->deleteLater();
    emit sigReplyMessage(ReplyText::utf8(ReplyText::body(reply)), m_iFlag);
}
