#pragma once

#include <QByteArray>
#include <QNetworkCookie>
#include <QString>

class QNetworkRequest;
class QUrl;

// The OA web session travels as exactly one cookie, "JSESSIONID1", set as the request's
// cookie header. Managers are never shared, so no cookie jar adds anything to it.
class SessionCookie
{
public:
    static const QByteArray &name();

    // The cookie for a session id, its value being the id in Latin-1.
    static QNetworkCookie cookie(const QString &strSessionId);

    // Puts the session cookie on the request, replacing any cookie header it had.
    static void apply(QNetworkRequest &request, const QString &strSessionId);
    // Whether a session id can travel as the cookie's value (RFC 6265 cookie-value:
    // printable ASCII without space, '"', ',', ';' and '\\', or such a text in double
    // quotes). Anything else could end the header and start headers of its own (a line
    // break, a zero character) or add cookies of its own ("abc; admin=1").
    static bool isSafeId(const QString &strSessionId);
    // A request for an OA address as the scene gives it (parsed tolerantly) with the session
    // cookie on it. For an id that is not a cookie value the request is logged and given an address
    // that no manager can fetch, so it fails as a failed request does and sends nothing.
    static QNetworkRequest request(const QString &strUrl, const QString &strSessionId);

    // A URL fit for the log: cut before its first "JSESSIONID1", so a session id in a
    // query or path never reaches a log line.
    static QString logSafeUrl(const QString &strUrl);
    static QString logSafeUrl(const QUrl &url);
};
