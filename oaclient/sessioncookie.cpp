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

namespace {

// cookie-octet of RFC 6265: %x21 / %x23-2B / %x2D-3A / %x3C-5B / %x5D-7E.
bool isCookieOctet(QChar c)
{
    const ushort u = c.unicode();
    return u >= 0x21 && u <= 0x7e && u != '"' && u != ',' && u != ';' && u != '\\';
}

} // namespace

bool SessionCookie::isSafeId(const QString &strSessionId)
{
    QStringView octets(strSessionId);
    if (octets.size() >= 2 && octets.startsWith(QLatin1Char('"')) &&
        octets.endsWith(QLatin1Char('"')))
        octets = octets.mid(1, octets.size() - 2);
    for (const QChar c : octets) {
        if (!isCookieOctet(c))
            return false;
    }
    return true;
}

QNetworkRequest SessionCookie::request(const QString &strUrl, const QString &strSessionId)
{
    if (!isSafeId(strSessionId)) {
        qDebug() << "会话标识不是合法的Cookie值，请求不发送" << logSafeUrl(strUrl);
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
