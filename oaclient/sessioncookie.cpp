#include "oaclient/sessioncookie.h"

#include <QList>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariant>

const QByteArray &SessionCookie::name()
{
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

QNetworkRequest SessionCookie::request(const QString &strUrl, const QString &strSessionId)
{
    QNetworkRequest request(QUrl(strUrl, QUrl::TolerantMode));
    apply(request, strSessionId);
    return request;
}

QString SessionCookie::logSafeUrl(const QString &strUrl)
{
    const int at = strUrl.indexOf(QLatin1String(name()), 0, Qt::CaseInsensitive);
    return at < 0 ? strUrl : strUrl.left(at);
}

QString SessionCookie::logSafeUrl(const QUrl &url)
{
    return logSafeUrl(url.toString());
}
