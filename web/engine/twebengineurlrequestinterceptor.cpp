/*
 * Notes the address of sub-frame requests only; main-frame addresses are recorded by
 * WebPage::acceptNavigationRequest, and other resource types pass unrecorded.
 */
#include "web/engine/twebengineurlrequestinterceptor.h"

#include "web/engine/lastnavigationurl.h"

TWebEngineUrlRequestInterceptor::TWebEngineUrlRequestInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void TWebEngineUrlRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
        LastNavigationUrl::set(info.requestUrl().toDisplayString());
}
