#include "web/engine/engineplugin.h"

#include "web/engine/enginebrowserhost.h"
#include "web/engine/enginecontext.h"
#include "web/engine/lastnavigationurl.h"
#include "web/engine/sigwebengnie.h"

#include "web/engine/browserwindow.h"
#include "web/engine/downloadmanagerwidget.h"
#include "web/engine/webpopupwindow.h"

#include <QApplication>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

void EnginePlugin::setHost(WebEngineHost *host)
{
    EngineContext::setHost(host);
}

QObject *EnginePlugin::openLauncherWindow(const QString &url, const QString &title, bool maxshow,
                                          const QString &urlHead)
{
    if (!EngineContext::host())
        return nullptr;
    return new sigWebEngnie(url, title, maxshow, urlHead);
}

WebBrowserHostApi *EnginePlugin::createBrowserHost()
{
    return new EngineBrowserHost;
}

void EnginePlugin::deleteAllCookies()
{
    QWebEngineProfile::defaultProfile()->cookieStore()->deleteAllCookies();
}

void EnginePlugin::endSession()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *browser = qobject_cast<BrowserWindow *>(widget)) {
            // Its close asks about its tabs; nobody is to be asked at sign-out.
            browser->hide();
            browser->deleteLater();
        } else if (qobject_cast<sigWebEngnie *>(widget) || qobject_cast<WebPopupWindow *>(widget)) {
            widget->close();
        } else if (qobject_cast<DownloadManagerWidget *>(widget)) {
            widget->hide();
        }
    }
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    profile->cookieStore()->deleteAllCookies();
    profile->clearHttpCache();
    profile->clearAllVisitedLinks();
}

QString EnginePlugin::lastNavigationUrl()
{
    return LastNavigationUrl::get();
}
