/*
 * Offers one browser-like surface over several web views: the page-state signals report the
 * current tab, and the slots act on it or on a tab given by index. A view pointer obtained here
 * lasts only until its tab is closed, so fetch it again rather than keep it.
 */
#pragma once

#include <QIcon>
#include <QTabWidget>
#include <QUrl>
#include <QWebEnginePage>

class QMenu;
class QWebEngineProfile;
class WebView;

// The browser's tabs, each a WebView on the profile given at construction.
class TabWidget : public QTabWidget
{
    Q_OBJECT
public:
    TabWidget(QWebEngineProfile *profile, QWidget *parent = nullptr);

    WebView *currentWebView() const;
    WebView *webView(int index) const;
    // The tab bar's context menu over the tab at index (-1: the empty part).
    void fillContextMenu(QMenu *menu, int index);

signals:
    void linkHovered(const QString &link);
    void loadProgress(int progress);
    void titleChanged(const QString &title);
    void urlChanged(const QUrl &url);
    void favIconChanged(const QIcon &icon);
    void webActionEnabledChanged(QWebEnginePage::WebAction action, bool enabled);
    void devToolsRequested(QWebEnginePage *source);

public slots:
    void setUrl(const QUrl &url);
    void triggerWebPageAction(QWebEnginePage::WebAction action);
    WebView *createTab();
    // Adds a tab without switching to it, except in an empty widget, where the new tab becomes
    // current.
    WebView *createBackgroundTab();
    void closeTab(int index);
    void nextTab();
    void previousTab();

private slots:
    void handleCurrentChanged(int index);
    void handleContextMenuRequested(const QPoint &pos);
    void cloneTab(int index);
    void closeOtherTabs(int index);
    void reloadAllTabs();
    void reloadTab(int index);

private:
    void setupView(WebView *webView);

    // Not owned; it has to outlive the pages created on it.
    QWebEngineProfile *m_profile;
};
