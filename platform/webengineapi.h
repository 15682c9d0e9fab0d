#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

class QDialog;
class QUrl;
class QWidget;

// What the program lends the web engine's plugin. The plugin holds no copy of the
// program's state: settings, dialogs, the page bridge objects and the relay to the scene
// are all reached through this.
class WebEngineHost
{
public:
    virtual ~WebEngineHost() = default;

    // The two bridge objects pages see as "interface": the one of launcher windows and
    // pop-ups, and the one of child windows.
    virtual QObject *sharedInterface() = 0;
    virtual QObject *childInterface() = 0;
    // Hands a page command to the scene's relay (transData).
    virtual void relayToScene(const QString &key, const QString &key1, const QString &data) = 0;
    // Whether url is on the origin of one of the OA server addresses of the settings.
    virtual bool isOaPage(const QUrl &url) = 0;
    // Opens url in the platform's Internet Explorer host.
    virtual void openInIe(const QString &url, const QString &title) = 0;

    // Modal questions and dialogs; results are QMessageBox::StandardButton and
    // QDialog::DialogCode values.
    virtual int question(QWidget *parent, const QString &title, const QString &text, int buttons,
                         int defaultButton) = 0;
    virtual void critical(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual int exec(QDialog *dialog) = 0;
    // Shows a dialog modal to its parent window only; the answer comes through its
    // finished signal.
    virtual void open(QDialog *dialog) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir) = 0;
    // The remembered file-dialog location, and remembering a new one.
    virtual QString rememberedFilePath() = 0;
    virtual void rememberFilePath(const QString &path) = 0;
    // The web cache folder of the default profile.
    virtual QString cachePath() = 0;
    // A download the user accepted into path (the engine's download item, which lives in the
    // engine), for the program's list of transfers.
    virtual void downloadAccepted(QObject *download, const QString &path)
    {
        Q_UNUSED(download)
        Q_UNUSED(path)
    }
};

// One tabbed-browser host: its browser windows and its download list.
class WebBrowserHostApi
{
public:
    virtual ~WebBrowserHostApi() = default;
    // Opens a browser window on url; the window deletes itself when closed.
    virtual QWidget *openBrowser(const QString &url, const QString &title, bool fullScreen) = 0;
    virtual QWidget *downloadList() = 0;
};

// The web engine part of the program, loaded on first use so that start-up does not
// load the web engine's libraries.
class WebEngineApi
{
public:
    virtual ~WebEngineApi() = default;
    virtual void setHost(WebEngineHost *host) = 0;
    // A bridged launcher window; it has the signals _sig_callBackWindow(QString, QString,
    // QString) and _sig_closeWindow(), and deletes itself when closed.
    virtual QObject *openLauncherWindow(const QString &url, const QString &title, bool maxshow,
                                        const QString &urlHead) = 0;
    // A browser host of its own; the caller owns it.
    virtual WebBrowserHostApi *createBrowserHost() = 0;
    // Deletes every cookie of the default profile.
    virtual void deleteAllCookies() = 0;
    // Ends the signed-in user's web session: closes every web window (bridged windows,
    // browser windows and their pop-ups, without questions) and deletes the default
    // profile's cookies, HTTP cache (memory and disk) and visited links, so that nothing of
    // the session is sent or kept afterwards.
    virtual void endSession() = 0;
    // The browser's last navigation URL, whole (it may carry the session id: never log it).
    virtual QString lastNavigationUrl() = 0;
};

#define WebEngineApi_iid "tervalo.lumora.WebEngineApi/1.0"
Q_DECLARE_INTERFACE(WebEngineApi, WebEngineApi_iid)
