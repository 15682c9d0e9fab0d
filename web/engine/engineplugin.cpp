/*
 * Passes the program's calls on to the engine's classes: it stores the host, opens windows, and
 * clears what a session leaves behind. The host comes first, since openLauncherWindow() gives null
 * without one.
 */
#include "web/engine/engineplugin.h"

#include "web/engine/enginebrowserhost.h"
#include "web/engine/enginecontext.h"
#include "web/engine/lastnavigationurl.h"
#include "web/engine/sigwebengnie.h"

#include "web/engine/browserwindow.h"
#include "web/engine/downloadmanagerwidget.h"
#include "web/engine/webpopupwindow.h"

#include <QApplication>
#include <QDialog>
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
    // Takes the default profile directly, so deleting cookies does not trigger the preparation
    // done by EngineContext::profile().
    QWebEngineProfile::defaultProfile()->cookieStore()->deleteAllCookies();
}

namespace {

bool isWebWindow(const QWidget *widget)
{
    // A null widget gives false, as qobject_cast returns null for it.
    return qobject_cast<const BrowserWindow *>(widget) ||
           qobject_cast<const sigWebEngnie *>(widget) ||
           qobject_cast<const WebPopupWindow *>(widget);
}

} // namespace

void EnginePlugin::endSession()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    // A page's dialog (a script's alert, a password question) goes with its page.
    for (QWidget *widget : windows) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        // The parent may be a widget inside the window, so its top-level window is what gets
        // tested.
        if (dialog && dialog->isVisible() && dialog->parentWidget() &&
            isWebWindow(dialog->parentWidget()->window()))
            dialog->reject();
    }
    for (QWidget *widget : windows) {
        // Tested before isWebWindow(), which is also true for a BrowserWindow and would send it to
        // the plain close().
        if (auto *browser = qobject_cast<BrowserWindow *>(widget))
            browser->closeWithoutQuestion();
        else if (isWebWindow(widget))
            widget->close();
        else if (qobject_cast<DownloadManagerWidget *>(widget))
            widget->hide();
    }
    // Comes after the loops, so the windows have been told to close before the profile's cookies,
    // cache and visited links are cleared.
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    profile->cookieStore()->deleteAllCookies();
    profile->clearHttpCache();
    profile->clearAllVisitedLinks();
}

QString EnginePlugin::lastNavigationUrl()
{
    return LastNavigationUrl::get();
}
