/*
 * Posts a fixed form and emits the answer as text, then inspects the same bytes as JSON. The
 * inspection only writes to the debug log, so its outcome never reaches the signal's receivers.
 */
#include "oaclient/chatmessagetoserver.h"

#include "oaclient/lazynetworkmanager.h"
#include "oaclient/multipartform.h"
#include "oaclient/replytext.h"
#include "oaclient/sessioncookie.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ChatMessageToServer::ChatMessageToServer(QObject *parent) : QObject(parent) {}

ChatMessageToServer *ChatMessageToServer::instance()
{
    static ChatMessageToServer *object = new ChatMessageToServer;
    return object;
}

void ChatMessageToServer::sendMsgServer(QString cookie, QString strSeverAddress)
{
    // The body is built first because its size goes into the Content-Length header.
    const QByteArray body = MultipartForm::bodyWithoutFile();
    QNetworkRequest request = SessionCookie::request(strSeverAddress, cookie);
    request.setRawHeader("Content-Type", MultipartForm::contentType());
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    lazyNetworkManager(m_pManager, this, &ChatMessageToServer::replyFinished)->post(request, body);
}

void ChatMessageToServer::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const QByteArray body = ReplyText::body(reply);
    // Emitted ahead of the checks below, so receivers also get answers that are not valid JSON and
    // must cope with them.
    emit sigReplyMessage(ReplyText::utf8(body));

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "error:" << error.errorString();
        return;
    }
    if (!document.isObject()) {
        qDebug() << "error, shoud json object";
        return;
    }
    const QJsonObject object = document.object();
    // A missing flag is not an error. toBool() gives false for anything but a JSON boolean, so 1
    // or "true" is logged as well.
    if (object.contains(QStringLiteral("flag")) && !object.value(QStringLiteral("flag")).toBool())
        qDebug() << "TODO上传出错 error, shoud json object";
}
