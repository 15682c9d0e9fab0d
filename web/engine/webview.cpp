/*
 * Shows a page in a tab or pop-up, derives its icon from the load state and decides where loads
 * and new windows go. Each loadStarted resets the progress and runs routeLoad(), which may close a
 * tab and pass the address to the host. createWindow() chooses a window, tab or pop-up for what
 * the page opens. Both consult LastNavigationUrl, which is not kept per view, and both do nothing
 * for a view that is not a tab of a BrowserWindow.
 */
#include "web/engine/webview.h"

#include "platform/webengineapi.h"
#include "web/engine/browserwindow.h"
#include "web/engine/enginebrowserhost.h"
#include "web/engine/enginecontext.h"
#include "web/engine/lastnavigationurl.h"
#include "web/engine/pagedialogs.h"
#include "web/engine/placewindow.h"
#include "web/engine/tabwidget.h"
#include "web/engine/webpage.h"
#include "web/engine/webpopupwindow.h"
#include "web/rules/sessiontext.h"
#include "web/rules/webrouting.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QMenu>
#include <QMetaEnum>

namespace {

// A negative value means a failed load, 0 a running one and a positive value a finished one. The
// icons are built on the first call, not during static initialisation, when no QGuiApplication
// exists yet.
const QIcon &fallbackIcon(int which)
{
    static const QIcon failed(QStringLiteral(":/resource/images/browser/dialog-error.png"));
    static const QIcon loading(QStringLiteral(":/resource/images/browser/view-refresh.png"));
    static const QIcon loaded(QStringLiteral(":/resource/images/browser/text-html.png"));
    return which < 0 ? failed : which == 0 ? loading : loaded;
}

// Null for a view inside a pop-up, whose window() is a WebPopupWindow, so callers have to test the
// result.
BrowserWindow *browserWindowOf(QWidget *view)
{
    return qobject_cast<BrowserWindow *>(view->window());
}

} // namespace

WebView::WebView(QWidget *parent) : QWebEngineView(parent)
{
    connect(this, &QWebEngineView::loadStarted, this, [this]() {
        // Set before the signal goes out, because favIcon() reads it to choose the loading icon.
        m_loadProgress = 0;
        emit favIconChanged(favIcon());
        routeLoad();
    });
    connect(this, &QWebEngineView::loadProgress, this,
            [this](int progress) { m_loadProgress = progress; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool success) {
        // -1 marks a failed load; favIcon() turns it into the error icon.
        m_loadProgress = success ? 100 : -1;
        emit favIconChanged(favIcon());
    });
    connect(this, &QWebEngineView::iconChanged, this,
            [this](const QIcon &) { emit favIconChanged(favIcon()); });
    connect(this, &QWebEngineView::renderProcessTerminated, this, &WebView::askToReload);
}

void WebView::askToReload(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    PageDialogs::offerReload(this, status, exitCode);
}

void WebView::routeLoad()
{
    QString u = LastNavigationUrl::get();
    if (!WebRouting::isRouted(u))
        return;
    BrowserWindow *browser = browserWindowOf(this);
    if (!browser || browser->tabWidget()->indexOf(this) < 0)
        return;
    // The address is complete before closeTab(), so the hand-over afterwards reads nothing from
    // this view or its browser.
    u = WebRouting::routedUrl(u, browser->sessionId());
    qDebug().noquote() << "webOffice/PDF View:" << SessionText::cut(u);
    TabWidget *tabs = browser->tabWidget();
    tabs->closeTab(tabs->currentIndex());
    EngineContext::host()->openInIe(u, QStringLiteral("Lumora导航"));
}

// Hides the base class's setPage(), which is not virtual: a call through a QWebEngineView pointer
// would set the page without the webActionEnabledChanged connections. The actions belong to the
// page, so each new page is connected again.
void WebView::setPage(WebPage *page)
{
    createWebActionTrigger(page, QWebEnginePage::Forward);
    createWebActionTrigger(page, QWebEnginePage::Back);
    createWebActionTrigger(page, QWebEnginePage::Reload);
    createWebActionTrigger(page, QWebEnginePage::Stop);
    QWebEngineView::setPage(page);
}

bool WebView::isWebActionEnabled(QWebEnginePage::WebAction webAction) const
{
    return page()->action(webAction)->isEnabled();
}

QIcon WebView::favIcon() const
{
    const QIcon favIcon = icon();
    if (!favIcon.isNull())
        return favIcon;
    // Without a page icon, -1 gives the error icon, 0 to 99 the loading one and 100 the document;
    // a view that has loaded nothing starts at 100.
    return fallbackIcon(m_loadProgress < 0 ? -1 : m_loadProgress < 100 ? 0 : 1);
}

// The engine loads the requested page into the returned view; nullptr refuses the window.
QWebEngineView *WebView::createWindow(QWebEnginePage::WebWindowType type)
{
    BrowserWindow *mainWindow = browserWindowOf(this);
    if (!mainWindow || mainWindow->tabWidget()->indexOf(this) < 0)
        return nullptr;
    const QString last = LastNavigationUrl::get();
    qDebug().noquote() << "mLastClickedLink:" << SessionText::cut(last);
    qDebug().noquote() << "Type:"
                       << QMetaEnum::fromType<QWebEnginePage::WebWindowType>().valueToKey(type);

    switch (type) {
    case QWebEnginePage::WebBrowserWindow: {
        EngineBrowserHost *host = mainWindow->host();
        return host ? host->createWindow()->currentTab() : nullptr;
    }
    case QWebEnginePage::WebBrowserBackgroundTab:
        return mainWindow->tabWidget()->createBackgroundTab();
    case QWebEnginePage::WebBrowserTab:
    case QWebEnginePage::WebDialog:
        if (WebRouting::opensPopup(last)) {
            qDebug().noquote() << "pop window:" << SessionText::cut(last);
            auto *popup = new WebPopupWindow(page()->profile());
            // Re-emitted by the opener, so whoever serves its developer tools serves the pop-up's
            // as well.
            connect(popup->view(), &WebView::devToolsRequested, this, &WebView::devToolsRequested);
            popup->resize(800, 600);
            placeWindow(popup, this);
            popup->show();
            // Cleared once used, so that this address does not turn a later tab request into a
            // pop-up.
            LastNavigationUrl::clear();
            return popup->view();
        }
        qDebug() << "createTab2";
        return mainWindow->tabWidget()->createTab();
    }
    return nullptr;
}

void WebView::adjustContextMenu(QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    QAction *inspect = page()->action(QWebEnginePage::InspectElement);
    // An inspect action already in the menu is only relabelled; otherwise an item emitting
    // devToolsRequested is added, with a separator unless View Source is there to stand beside.
    if (!actions.contains(inspect)) {
        if (!actions.contains(page()->action(QWebEnginePage::ViewSource)))
            menu->addSeparator();
        QAction *action = new QAction(menu);
        action->setText(QStringLiteral("在新窗口打开开发工具"));
        connect(action, &QAction::triggered, this, [this]() { emit devToolsRequested(page()); });
        menu->addAction(action);
    } else {
        inspect->setText(QStringLiteral("检查元素"));
    }
}

void WebView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = page()->createStandardContextMenu();
    adjustContextMenu(menu);
    // popup() returns at once, so the menu has to outlive this method and frees itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void WebView::createWebActionTrigger(QWebEnginePage *page, QWebEnginePage::WebAction webAction)
{
    QAction *action = page->action(webAction);
    // QAction::changed also fires for a new text or icon, so listeners can receive the same
    // enabled state repeatedly.
    connect(action, &QAction::changed, this, [this, action, webAction]() {
        emit webActionEnabledChanged(webAction, action->isEnabled());
    });
}
