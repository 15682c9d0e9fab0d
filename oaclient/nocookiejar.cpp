/*
 * Answers both of a cookie jar's questions with nothing: none to send, none accepted.
 */
#include "oaclient/nocookiejar.h"

QList<QNetworkCookie> NoCookieJar::cookiesForUrl(const QUrl &url) const
{
    Q_UNUSED(url)
    return {};
}

bool NoCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    Q_UNUSED(cookieList)
    Q_UNUSED(url)
    return false;
}
