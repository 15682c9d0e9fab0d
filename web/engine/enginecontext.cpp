/*
 * Holds the host pointer and sets up the default web profile once for the whole process. The host
 * has to be set before the first profile() call, as the cache path is taken from it only then.
 */
#include "web/engine/enginecontext.h"

#include "platform/webengineapi.h"
#include "web/engine/downloaddispatcher.h"
#include "web/engine/twebengineurlrequestinterceptor.h"

#include <QWebEngineProfile>

namespace {

// Not owned: it is only stored and handed out, and stays null until setHost().
WebEngineHost *g_host = nullptr;

} // namespace

void EngineContext::setHost(WebEngineHost *host)
{
    g_host = host;
}

WebEngineHost *EngineContext::host()
{
    return g_host;
}

QWebEngineProfile *EngineContext::profile()
{
    static QWebEngineProfile *prepared = nullptr;
    // Later calls skip all of this, so the profile is watched for downloads once and a host set
    // afterwards does not change the cache path.
    if (!prepared) {
        prepared = QWebEngineProfile::defaultProfile();
        if (g_host)
            prepared->setCachePath(g_host->cachePath());
        // One interceptor for every page of the profile, living as long as the process.
        prepared->setUrlRequestInterceptor(new TWebEngineUrlRequestInterceptor(prepared));
        DownloadDispatcher::instance()->watch(prepared);
    }
    return prepared;
}
