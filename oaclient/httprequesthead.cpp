/*
 * Turns a URL into the two address-dependent pieces of an HTTP request head, the target and the
 * Host value.
 */
#include "oaclient/httprequesthead.h"

namespace HttpRequestHead {

QByteArray target(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

QByteArray host(const QUrl &url, bool tls)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = tls ? 443 : 80;
    // port() is -1 when the address names none: https on 8443 appends ":8443", https on 443
    // nothing.
    if (url.port() != -1 && url.port() != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

} // namespace HttpRequestHead
