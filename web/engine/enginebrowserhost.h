#pragma once

#include "platform/webengineapi.h"
#include "web/engine/downloadmanagerwidget.h"

#include <QVector>

class BrowserWindow;

// The browser windows of one host and its download list.
class EngineBrowserHost : public WebBrowserHostApi
{
public:
    EngineBrowserHost();
    ~EngineBrowserHost() override;

    BrowserWindow *createWindow();
    BrowserWindow *createDevToolsWindow();
    // A window of this host is going away.
    void windowDestroyed(BrowserWindow *window);
    QVector<BrowserWindow *> windows() const { return m_windows; }
    DownloadManagerWidget *downloadManager() { return &m_downloadManager; }

    QWidget *openBrowser(const QString &url, const QString &title, bool fullScreen) override;
    QWidget *downloadList() override { return &m_downloadManager; }

private:
    BrowserWindow *addWindow(bool forDevTools);

    QVector<BrowserWindow *> m_windows;
    DownloadManagerWidget m_downloadManager;
};
