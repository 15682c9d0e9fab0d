#pragma once

#include <QIcon>
#include <QWebEnginePage>
#include <QWebEngineView>

class QMenu;
class WebPage;

// A view of the tabbed browser (or of its pop-ups). Loads that the OA system wants in
// Internet Explorer are handed to the platform's host when they start.
class WebView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);

    void setPage(WebPage *page);
    int loadProgress() const { return m_loadProgress; }
    bool isWebActionEnabled(QWebEnginePage::WebAction webAction) const;
    QIcon favIcon() const;
    // The standard context menu with the developer-tools item (see contextMenuEvent).
    void adjustContextMenu(QMenu *menu);

signals:
    void webActionEnabledChanged(QWebEnginePage::WebAction webAction, bool enabled);
    void favIconChanged(const QIcon &icon);
    void devToolsRequested(QWebEnginePage *source);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    void createWebActionTrigger(QWebEnginePage *page, QWebEnginePage::WebAction webAction);
    void routeLoad();
    void askToReload(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

    int m_loadProgress = 100;
};
