/*
 * Keeps the host pointer and prepares the default profile once. setHost() should come before the
 * first profile() call, as the cache path is set only then.
 */
#include "web/engine/enginecontext.h"

#include "platform/webengineapi.h"
#include "web/engine/downloaddispatcher.h"

#include <QWebEngineProfile>

namespace {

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
    if (!prepared) {
        prepared = QWebEngineProfile::defaultProfile();
        if (g_host)
            prepared->setCachePath(g_host->cachePath());
        // Stays in the one-time branch so the profile is connected once.
        DownloadDispatcher::instance()->watch(prepared);
    }
    return prepared;
}
