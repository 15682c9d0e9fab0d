/*
 * Sends a sign-out request with the session cookie on it and passes a confirming answer on as a
 * signal. logoutServer() stores the flag and starts the GET; replyFinished() later parses the body
 * and emits its text with the stored flag.
 */
#include "oaclient/logoutwebserver.h"

#include "oaclient/lazynetworkmanager.h"
#include "oaclient/replytext.h"
#include "oaclient/sessioncookie.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

LogoutWebServer::LogoutWebServer(QObject *parent) : QObject(parent) {}

LogoutWebServer *LogoutWebServer::instance()
{
    static LogoutWebServer *object = new LogoutWebServer;
    return object;
}

void LogoutWebServer::logoutServer(QString strSever, QString strJessionId, int bFlag)
{
    m_iFlag = bFlag;
    qDebug() << "logoutServer bFlag:" << bFlag;
    lazyNetworkManager(m_pManager, this, &LogoutWebServer::replyFinished)
        ->get(SessionCookie::request(strSever, strJessionId));
}

void LogoutWebServer::replyFinished(QNetworkReply *reply)
{
    const QByteArray body = ReplyText::body(reply);
    // Deferred, because the reply's manager is still emitting finished() for it when this slot
    // runs.
    reply->deleteLater();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject object = document.object();
    // toBool() does not convert: the string "true" or the number 1 yields false and stays silent.
    if (object.contains(QStringLiteral("flag")) &&
        object.value(QStringLiteral("flag")).toBool(false))
        emit sigReplyMessage(ReplyText::utf8(body), m_iFlag);
}
