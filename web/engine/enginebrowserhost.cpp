/*
 * Keeps the list of one host's browser windows and owns its download list. Both kinds of window
 * are made through addWindow(), which registers them; a window leaves the list through
 * windowDestroyed().
 */
#include "web/engine/enginebrowserhost.h"

#include "web/engine/browserwindow.h"
#include "web/engine/enginecontext.h"
#include "web/engine/placewindow.h"
#include "web/engine/tabwidget.h"
#include "web/rules/sessiontext.h"

#include <QApplication>
#include <QWebEngineSettings>

EngineBrowserHost::EngineBrowserHost()
{
    // An open download list does not keep the application running once its other windows are
    // closed.
    m_downloadManager.setAttribute(Qt::WA_QuitOnClose, false);
}

EngineBrowserHost::~EngineBrowserHost()
{
    // The windows are not deleted with the host, so each is told to forget it while the host still
    // exists.
    for (BrowserWindow *window : qAsConst(m_windows))
        window->forgetHost();
}

BrowserWindow *EngineBrowserHost::addWindow(bool forDevTools)
{
    // Read before the new window is shown, since showing it can change which window is active.
    QWidget *opener = QApplication::activeWindow();
    auto *window = new BrowserWindow(this, EngineContext::profile(), forDevTools);
    m_windows.append(window);
    placeWindow(window, opener);
    window->show();
    return window;
}

void EngineBrowserHost::windowDestroyed(BrowserWindow *window)
{
    m_windows.removeAll(window);
}

BrowserWindow *EngineBrowserHost::createWindow()
{
    return addWindow(false);
}

BrowserWindow *EngineBrowserHost::createDevToolsWindow()
{
    return addWindow(true);
}

QWidget *EngineBrowserHost::openBrowser(const QString &url, const QString &title, bool fullScreen)
{
    QWebEngineSettings::defaultSettings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    BrowserWindow *window = createWindow();
    window->tabWidget()->setUrl(QUrl(url, QUrl::TolerantMode));
    window->setWindowTitle(SessionText::cut(title));
    window->setSessionId(SessionText::sessionIdOf(url));
    // The window is already shown by addWindow(); fullScreen maximizes it.
    if (fullScreen)
        window->showMaximized();
    return window;
}
