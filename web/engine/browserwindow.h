/*
 * Declares the browser window that EngineBrowserHost creates and TabWidget fills. The window
 * reports its destruction to the host, and the host can cut that link first with forgetHost().
 * Controls of the toolbar stay null in a developer-tools window, so callers of their getters must
 * allow for that.
 */
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QWebEnginePage>

class EngineBrowserHost;
class QLineEdit;
class QProgressBar;
class QToolBar;
class QWebEngineProfile;
class TabWidget;
class WebView;

// The tabbed browser's main window: navigation toolbar, a one-pixel progress line, the
// address field and the tabs. A developer-tools window has only the tabs.
class BrowserWindow : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(QString sessionId READ sessionId)
public:
    BrowserWindow(EngineBrowserHost *host, QWebEngineProfile *profile, bool forDevTools);
    ~BrowserWindow() override;

    QSize sizeHint() const override;
    TabWidget *tabWidget() const { return m_tabWidget; }
    WebView *currentTab() const;
    EngineBrowserHost *host() const { return m_host; }
    // After this the destructor no longer calls the host, and requests for developer tools are
    // ignored.
    void forgetHost() { m_host = nullptr; }
    QString sessionId() const { return m_strSessionId; }
    void setSessionId(const QString &sessionId) { m_strSessionId = sessionId; }
    QLineEdit *addressField() const { return m_urlLineEdit; }
    QProgressBar *progressBar() const { return m_progressBar; }
    // Its data holds the page action a click triggers, Stop or Reload.
    QAction *stopReloadAction() const { return m_stopReloadAction; }
    // Closes the window without asking about its tabs (the session it showed has ended).
    void closeWithoutQuestion();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void handleWebViewTitleChanged(const QString &title);
    void handleWebViewLoadProgress(int progress);
    void handleWebActionEnabledChanged(QWebEnginePage::WebAction action, bool enabled);
    void handleDevToolsRequested(QWebEnginePage *source);
    void handleUrlChanged(const QUrl &url);

private:
    QToolBar *createToolBar();

    QString m_strSessionId;
    // Not owned; null after forgetHost().
    EngineBrowserHost *m_host;
    QWebEngineProfile *m_profile;
    TabWidget *m_tabWidget;
    // This and the actions and field below are made only for an ordinary window.
    QProgressBar *m_progressBar = nullptr;
    QAction *m_historyBackAction = nullptr;
    QAction *m_historyForwardAction = nullptr;
    QAction *m_stopReloadAction = nullptr;
    QLineEdit *m_urlLineEdit = nullptr;
    QAction *m_favAction = nullptr;
    QIcon m_stopIcon;
    QIcon m_reloadIcon;
    // Cleared by closeWithoutQuestion() and not set again.
    bool m_bAskOnClose = true;
};
