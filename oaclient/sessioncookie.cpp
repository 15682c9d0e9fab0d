/*
 * Builds requests that carry a session id as a cookie, and keeps such ids out of log text.
 * request() checks the id first, then either attaches the cookie through apply() or returns a
 * request that cannot be fetched.
 */
#include "oaclient/sessioncookie.h"

#include <QDebug>
#include <QList>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariant>

const QByteArray &SessionCookie::name()
{
    // Static because callers get a reference to it.
    static const QByteArray cookieName("JSESSIONID1");
    return cookieName;
}

QNetworkCookie SessionCookie::cookie(const QString &strSessionId)
{
    return QNetworkCookie(name(), strSessionId.toLatin1());
}

void SessionCookie::apply(QNetworkRequest &request, const QString &strSessionId)
{
    const QList<QNetworkCookie> cookies{cookie(strSessionId)};
    request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
}

bool SessionCookie::isSafeId(const QString &strSessionId)
{
    // An empty id passes this check and is sent as an empty cookie value.
    for (const QChar c : strSessionId) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.isNull())
            return false;
    }
    return true;
}

QNetworkRequest SessionCookie::request(const QString &strUrl, const QString &strSessionId)
{
    if (!isSafeId(strSessionId)) {
        qDebug() << "会话标识含换行或零字符，请求不发送" << logSafeUrl(strUrl);
        return QNetworkRequest(QUrl(QStringLiteral("refused-session:")));
    }
    QNetworkRequest request(QUrl(strUrl, QUrl::TolerantMode));
    apply(request, strSessionId);
    return request;
}

QString SessionCookie::logSafeUrl(const QString &strUrl)
{
    // Letter case is ignored: "/a;jsessionid1=7f" is cut to "/a;", and text without the name comes
    // back whole.
    const int at = strUrl.indexOf(QLatin1String(name()), 0, Qt::CaseInsensitive);
    return at < 0 ? strUrl : strUrl.left(at);
}

QString SessionCookie::logSafeUrl(const QUrl &url)
{
    return logSafeUrl(url.toString());
}
