/*
 * Routes each request either to BoundedReply, which gets the answer limit directly, or to Qt's own
 * reply, whose size is watched through downloadProgress. isOverLimit() hides which kind it was.
 */
#include "oaclient/oanetworkmanager.h"

#include "oaclient/boundedreply.h"
#include "oaclient/nocookiejar.h"
#include "oaclient/sessioncookie.h"

#include <QDebug>
#include <QNetworkReply>

namespace {

// Dynamic property that marks a Qt reply stopped for its size, as such a reply has no member for
// it.
const char kOverLimit[] = "lumoraOverLimit";

} // namespace

OaNetworkManager::OaNetworkManager(QObject *parent) : QNetworkAccessManager(parent)
{
    setCookieJar(new NoCookieJar(this));
}

qint64 OaNetworkManager::answerLimit()
{
    return 16 * 1024 * 1024;
}

bool OaNetworkManager::isOverLimit(const QNetworkReply *reply)
{
    if (const auto *bounded = qobject_cast<const BoundedReply *>(reply))
        return bounded->isOverLimit();
    return reply && reply->property(kOverLimit).toBool();
}

QNetworkReply *OaNetworkManager::createRequest(Operation op, const QNetworkRequest &request,
                                               QIODevice *outgoingData)
{
    // Qt's own replies read every header line of an answer before anyone may stop them, and
    // merge them on this thread; ours bound the head.
    if (BoundedReply::handles(op, request))
        return new BoundedReply(op, request, outgoingData, answerLimit(), this);
    QNetworkRequest plain(request);
    // Manual keeps Qt from adding or storing cookies, while a Cookie header set by the caller
    // still goes out.
    plain.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    plain.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, plain, outgoingData);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Exactly 16 MiB still passes. The property check keeps progress reported after the first
        // hit from aborting twice.
        if (received <= answerLimit() || reply->property(kOverLimit).toBool())
            return;
        qDebug() << "应答过大，请求失败" << SessionCookie::logSafeUrl(reply->url()) << received;
        // Set before abort(), which can emit finished() during the call; handlers asking
        // isOverLimit() then already see the reason.
        reply->setProperty(kOverLimit, true);
        reply->abort();
    });
    return reply;
}
