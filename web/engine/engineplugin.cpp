/*
 * Forwards the plugin interface to the engine's classes, with the host kept in EngineContext.
 */
#include "web/engine/engineplugin.h"

#include "web/engine/enginebrowserhost.h"
#include "web/engine/enginecontext.h"
#include "web/engine/lastnavigationurl.h"
#include "web/engine/sigwebengnie.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

void EnginePlugin::setHost(WebEngineHost *host)
{
    EngineContext::setHost(host);
}

QObject *EnginePlugin::openLauncherWindow(const QString &url, const QString &title, bool maxshow,
                                          const QString &urlHead)
{
    // The launcher window's constructor uses the host, so none is made without one.
    if (!EngineContext::host())
        return nullptr;
    return new sigWebEngnie(url, title, maxshow, urlHead);
}

WebBrowserHostApi *EnginePlugin::createBrowserHost()
{
    // No pointer is kept here; the caller has to delete the host.
    return new EngineBrowserHost;
}

void EnginePlugin::deleteAllCookies()
{
    // Takes the default profile directly, so clearing cookies does not trigger the preparation in
    // EngineContext::profile().
    QWebEngineProfile::defaultProfile()->cookieStore()->deleteAllCookies();
}

QString EnginePlugin::lastNavigationUrl()
{
    return LastNavigationUrl::get();
}
