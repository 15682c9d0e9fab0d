#pragma once

#include <QString>
#include <memory>

class QWidget;
class WebBrowserHostApi;
class WebEngineApi;

// The tabbed-browser host of one WebIEPlatform. Its windows and download list live in the
// web engine's plugin and are made when the engine loads (the first web window or browser
// of the process), never at construction, so an idle host starts no web engine.
class BrowserHost
{
public:
    BrowserHost();
    ~BrowserHost();
    BrowserHost(const BrowserHost &) = delete;
    BrowserHost &operator=(const BrowserHost &) = delete;

    // Opens a browser window (loading the engine when needed); nullptr without the engine.
    QWidget *openBrowser(const QString &url, const QString &title, bool fullScreen);
    // The download list, nullptr until the engine has loaded.
    QWidget *downloadList() const;

    // Called when the engine has loaded: makes the engine side.
    void engineLoaded(WebEngineApi *api);

private:
    std::unique_ptr<WebBrowserHostApi> m_engine;
};
