#include "oaclient/loginwebserver.h"

#include "oaclient/oanetworkmanager.h"
#include "oaclient/replytext.h"
#include "platform/webengineapi.h"
#include "platform/webengineplugin.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

LoginWebServer::LoginWebServer(QObject *parent) : QThread(parent) {}

LoginWebServer::~LoginWebServer()
{
    if (isRunning()) {
        quit();
        wait();
    }
}

void LoginWebServer::loginWebServer(QString strUrl)
{
    m_strUrl = strUrl;
    m_bPending = true;
    run();
}

void LoginWebServer::run()
{
    if (!m_bPending)
        return;
    // The URL carries the password in its query, so it is never logged.
    m_pManager = new OaNetworkManager(this);
    connect(m_pManager, &QNetworkAccessManager::finished, this, &LoginWebServer::replyFinished,
            Qt::QueuedConnection);
    QNetworkRequest request(QUrl(m_strUrl, QUrl::TolerantMode));
    m_pReply = m_pManager->get(request);
    m_bPending = false;
}

void LoginWebServer::replyFinished(QNetworkReply *reply)
{
    const QString strMsg = ReplyText::untilZero(ReplyText::body(reply));
    m_lastError = reply->error();
    m_iLastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QNetworkAccessManager *manager = reply->manager();
    if (reply == m_pReply) {
        m_pReply = nullptr;
        m_pManager = nullptr;
    }
    reply->deleteLater();
    if (manager)
        manager->deleteLater();
    emit sigReplyMessage(strMsg);
}

void LoginWebServer::quitThread()
{
    if (isRunning())
        quit();
}

void LoginWebServer::deleteSeseions()
{
    // The cookies of the default web profile, which the embedded web windows use; cookies
    // kept from an earlier run are wiped too, so this loads the web engine when needed.
    if (WebEngineApi *engine = WebEnginePlugin::api())
        engine->deleteAllCookies();
}
