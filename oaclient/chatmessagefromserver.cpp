/*
 * Requests a message listing and emits the answer as text; a separate helper, which uses no
 * network, decodes message text sent as hex digits.
 */
#include "oaclient/chatmessagefromserver.h"

#include "oaclient/lazynetworkmanager.h"
#include "oaclient/replytext.h"
#include "oaclient/sessioncookie.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ChatMessageFromServer::ChatMessageFromServer(QObject *parent) : QObject(parent) {}

ChatMessageFromServer *ChatMessageFromServer::instance()
{
    static ChatMessageFromServer *object = new ChatMessageFromServer;
    return object;
}

void ChatMessageFromServer::getMsgServer(QString cookie, QString strSeverAddress)
{
    lazyNetworkManager(m_pManager, this, &ChatMessageFromServer::replyFinished)
        ->get(SessionCookie::request(strSeverAddress, cookie));
}

QString ChatMessageFromServer::strHexToText(QString strText)
{
    QByteArray latin = strText.toLatin1();
    // The cut must come before decoding: fromHex() skips characters that are not hex digits and
    // would carry on past the zero. "4869" decodes to "Hi".
    const int zero = latin.indexOf('\0');
    if (zero >= 0)
        latin.truncate(zero);
    return ReplyText::untilZero(QByteArray::fromHex(latin));
}

void ChatMessageFromServer::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    emit sigReplyMessage(ReplyText::utf8(ReplyText::body(reply)));
}
