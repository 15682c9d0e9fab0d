/*
 * Compares web addresses by origin. matches() reduces each configured address to its origin with
 * originOf() and tests the page against it with sameOrigin(); an address without a host matches
 * nothing.
 */
#include "web/rules/oaorigin.h"

namespace {

int portOf(const QUrl &url)
{
    const QString scheme = url.scheme();
    // A port written in the URL wins; -1 stands for none known.
    return url.port(scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}

} // namespace

bool OaOrigin::sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && !a.host().isEmpty() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QUrl OaOrigin::originOf(const QString &serverAddress)
{
    const QString text = serverAddress.trimmed();
    if (text.isEmpty())
        return QUrl();
    const QUrl url = text.contains(QLatin1String("://"))
                         ? QUrl(text, QUrl::StrictMode)
                         : QUrl(QStringLiteral("http://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host());
    // An unwritten port stays unset; portOf() fills in the default when comparing.
    if (url.port() >= 0)
        origin.setPort(url.port());
    return origin;
}

bool OaOrigin::matches(const QUrl &page, const QStringList &serverAddresses)
{
    if (!page.isValid() || page.host().isEmpty())
        return false;
    for (const QString &address : serverAddresses) {
        const QUrl origin = originOf(address);
        if (origin.isValid() && sameOrigin(page, origin))
            return true;
    }
    return false;
}
