/*
 * Wraps one GET in a self-deleting job: start() sends it through a manager shared by all jobs, and
 * the reply's finished signal becomes the job's single result.
 */
#include "oaclient/oaget.h"

#include "oaclient/oanetworkmanager.h"
#include "oaclient/sessioncookie.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>

OaGet::OaGet(QObject *parent) : QObject(parent) {}

QNetworkAccessManager *OaGet::manager()
{
    // Made on first use (see lazynetworkmanager.h), for the GUI thread's requests.
    static QPointer<QNetworkAccessManager> shared;
    // QPointer turns null when the application object deletes the manager, so no dangling pointer
    // is returned.
    if (!shared)
        shared = new OaNetworkManager(QCoreApplication::instance());
    return shared;
}

OaGet *OaGet::start(const QString &url, const QString &sessionId, QObject *parent)
{
    auto *job = new OaGet(parent);
    QNetworkReply *reply = manager()->get(SessionCookie::request(url, sessionId));
    job->m_reply = reply;
    // A job that goes first takes its request with it.
    connect(job, &QObject::destroyed, reply, [reply]() {
        // Also runs after a normal report, when the job deletes itself, and so frees the reply.
        reply->abort();
        reply->deleteLater();
    });
    connect(reply, &QNetworkReply::finished, job, [job, reply]() {
        const QByteArray answer = reply->readAll();
        const QNetworkReply::NetworkError error = reply->error();
        // Codes below ContentAccessDenied are network and proxy errors. A 404 therefore reports
        // failed without transportError.
        const bool transport =
            error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
        emit job->finished(answer, transport, error != QNetworkReply::NoError);
        job->deleteLater();
    });
    return job;
}
