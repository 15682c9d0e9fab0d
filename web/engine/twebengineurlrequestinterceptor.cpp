/*
 * Leaves the choice of Referer to ReferrerRule and keeps the sub-frame's address in its display
 * form, which drops a password.
 */
#include "web/engine/twebengineurlrequestinterceptor.h"

#include "web/engine/lastnavigationurl.h"
#include "web/rules/referrerrule.h"

TWebEngineUrlRequestInterceptor::TWebEngineUrlRequestInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void TWebEngineUrlRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
        LastNavigationUrl::set(info.requestUrl().toDisplayString());
    QByteArray referer;
    // When the rule returns false, no header is set and the engine's own Referer stands.
    if (ReferrerRule::replace(info.requestUrl(), info.initiator(), &referer))
        info.setHttpHeader(QByteArrayLiteral("Referer"), referer);
}
