#include "oaclient/chatgetuserinfo.h"

#include "oaclient/replytext.h"
#include "oaclient/sessioncookie.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ChatGetUserInfo::ChatGetUserInfo(QObject *parent)
    : QObject(parent), m_pManager(new QNetworkAccessManager(this))
{
    connect(m_pManager, &QNetworkAccessManager::finished, this, &ChatGetUserInfo::replyFinished);
}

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
    m_pManager->get(SessionCookie::request(strSeverAddress, cookie));
}

void ChatGetUserInfo::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    emit sigReplyMessage(ReplyText::utf8(reply->readAll()), m_iFlag);
}
