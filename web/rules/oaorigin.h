#pragma once

#include <QStringList>
#include <QUrl>

// Whether a page is on the OA server: the same scheme, host and port as one of the server
// addresses of the settings (stored as typed: "http://host:port" or a bare host).
class OaOrigin
{
public:
    static bool matches(const QUrl &page, const QStringList &serverAddresses);
    // The origin an address stands for; invalid for an empty or unreadable one.
    static QUrl originOf(const QString &serverAddress);
    // Whether two URLs have the same origin: scheme, host (of any case) and port, the
    // scheme's default port filled in; never for URLs without a host.
    static bool sameOrigin(const QUrl &a, const QUrl &b);
};
