#include "web/rules/referrerrule.h"

#include "web/rules/oaorigin.h"

bool ReferrerRule::replace(const QUrl &target, const QUrl &initiator, QByteArray *referer)
{
    if (initiator.isEmpty() || OaOrigin::sameOrigin(target, initiator))
        return false;
    referer->clear();
    const QString scheme = initiator.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // An opaque origin ("null", data:, file:) has no address worth telling; https to http
    // is a downgrade, which sends none either.
    if (!web || initiator.host().isEmpty() ||
        (scheme == QLatin1String("https") &&
         target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0))
        return true;
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(initiator.host());
    origin.setPort(initiator.port());
    origin.setPath(QStringLiteral("/"));
    *referer = origin.toEncoded();
    return true;
}
