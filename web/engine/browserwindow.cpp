/*
 * Builds the tabbed browser window and keeps its toolbar, address field and progress line in step
 * with the tabs. User actions go down to the TabWidget, and its signals come back to the handle...
 * slots, which update the controls. Titles, addresses and hovered links pass through
 * SessionText::cut() before they are shown. A developer-tools window has no toolbar or progress
 * bar, so the signals whose handlers use them are connected only in an ordinary window.
 */
#include "web/engine/browserwindow.h"

#include "platform/webengineapi.h"
#include "web/engine/enginebrowserhost.h"
#include "web/engine/enginecontext.h"
#include "web/engine/lastnavigationurl.h"
#include "web/engine/tabwidget.h"
#include "web/engine/webview.h"
#include "web/rules/sessiontext.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Lumora导航");

// Gives the platform's shortcuts for key without those on Backspace, and adds extra. The modifiers
// are masked off first, so Alt+Left stays while both Backspace and Shift+Backspace go.
QList<QKeySequence> withoutBackspace(QKeySequence::StandardKey key, Qt::Key extra)
{
    QList<QKeySequence> shortcuts;
    for (const QKeySequence &sequence : QKeySequence::keyBindings(key)) {
        if ((sequence[0] & ~Qt::KeyboardModifierMask) != Qt::Key_Backspace)
            shortcuts.append(sequence);
    }
    shortcuts.append(QKeySequence(extra));
    return shortcuts;
}

} // namespace

BrowserWindow::BrowserWindow(EngineBrowserHost *host, QWebEngineProfile *profile, bool forDevTools)
    : m_host(host), m_profile(profile), m_tabWidget(new TabWidget(profile, this))
{
    // Closing deletes the window, so a pointer to it must not be used after a close that was
    // accepted.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setFocusPolicy(Qt::ClickFocus);

    if (!forDevTools) {
        m_progressBar = new QProgressBar(this);
        // The toolbar has to exist before the connections below, which use the address field and
        // the icon action it creates.
        QToolBar *toolbar = createToolBar();
        addToolBar(toolbar);
        qDebug() << "addToolBar :";
    }

    auto *centralWidget = new QWidget(this);
    auto *layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!forDevTools) {
        addToolBarBreak();
        m_progressBar->setMaximumHeight(1);
        m_progressBar->setTextVisible(false);
        m_progressBar->setStyleSheet(
            QStringLiteral("QProgressBar {border: 0px} QProgressBar::chunk {background-color: "
                           "#0099FF}"));
        layout->addWidget(m_progressBar);
    }
    layout->addWidget(m_tabWidget);
    centralWidget->setLayout(layout);
    setCentralWidget(centralWidget);

    connect(m_tabWidget, &TabWidget::titleChanged, this, &BrowserWindow::handleWebViewTitleChanged);
    if (!forDevTools) {
        connect(m_tabWidget, &TabWidget::linkHovered, this, [this](const QString &url) {
            statusBar()->showMessage(url.isEmpty() ? QStringLiteral("razizud")
                                                   : SessionText::cut(url));
        });
        connect(m_tabWidget, &TabWidget::loadProgress, this,
                &BrowserWindow::handleWebViewLoadProgress);
        connect(m_tabWidget, &TabWidget::webActionEnabledChanged, this,
                &BrowserWindow::handleWebActionEnabledChanged);
        connect(m_tabWidget, &TabWidget::urlChanged, this, &BrowserWindow::handleUrlChanged);
        connect(m_tabWidget, &TabWidget::favIconChanged, m_favAction, &QAction::setIcon);
        connect(m_tabWidget, &TabWidget::devToolsRequested, this,
                &BrowserWindow::handleDevToolsRequested);
        // fromUserInput() completes what a person types, so "example.org" becomes an http address.
        connect(m_urlLineEdit, &QLineEdit::returnPressed, this,
                [this]() { m_tabWidget->setUrl(QUrl::fromUserInput(m_urlLineEdit->text())); });
        auto *focusUrlLineEditAction = new QAction(this);
        addAction(focusUrlLineEditAction);
        focusUrlLineEditAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
        connect(focusUrlLineEditAction, &QAction::triggered, this,
                [this]() { m_urlLineEdit->setFocus(Qt::ShortcutFocusReason); });
    }

    setWindowTitle(kTitle);
    // The first tab comes after the connections, so that its signals already reach the window.
    // handleDevToolsRequested() also counts on this tab being there.
    m_tabWidget->createTab();
    qDebug() << "createTab";
}

BrowserWindow::~BrowserWindow()
{
    // The host is told so that it can drop its pointer; after forgetHost() there is nobody to
    // tell.
    if (m_host)
        m_host->windowDestroyed(this);
}

// Nine tenths of the primary screen each way: 1920 x 1080 gives 1728 x 972.
QSize BrowserWindow::sizeHint() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QMainWindow::sizeHint();
    const QSize size = screen->geometry().size();
    return QSize(qRound(size.width() * 0.9), qRound(size.height() * 0.9));
}

QToolBar *BrowserWindow::createToolBar()
{
    auto *navigationBar = new QToolBar(tr("Navigation"));
    navigationBar->setMovable(false);
    // With its toggle disabled, the toolbar cannot be hidden from the window's context menu.
    navigationBar->toggleViewAction()->setEnabled(false);

    m_historyBackAction = new QAction(this);
    m_historyBackAction->setShortcuts(withoutBackspace(QKeySequence::Back, Qt::Key_Back));
    m_historyBackAction->setIconVisibleInMenu(false);
    m_historyBackAction->setIcon(
        QIcon(QStringLiteral(":/resource/images/browser/go-previous.png")));
    m_historyBackAction->setToolTip(QStringLiteral("后退"));
    connect(m_historyBackAction, &QAction::triggered, this,
            [this]() { m_tabWidget->triggerWebPageAction(QWebEnginePage::Back); });
    navigationBar->addAction(m_historyBackAction);

    m_historyForwardAction = new QAction(this);
    m_historyForwardAction->setShortcuts(withoutBackspace(QKeySequence::Forward, Qt::Key_Forward));
    m_historyForwardAction->setIconVisibleInMenu(false);
    m_historyForwardAction->setIcon(QIcon(QStringLiteral(":/resource/images/browser/go-next.png")));
    m_historyForwardAction->setToolTip(QStringLiteral("前进"));
    connect(m_historyForwardAction, &QAction::triggered, this,
            [this]() { m_tabWidget->triggerWebPageAction(QWebEnginePage::Forward); });
    navigationBar->addAction(m_historyForwardAction);

    m_stopReloadAction = new QAction(this);
    // One button both stops and reloads. The page action is read from its data at the click, as
    // handleWebViewLoadProgress() last set it.
    connect(m_stopReloadAction, &QAction::triggered, this, [this]() {
        m_tabWidget->triggerWebPageAction(
            QWebEnginePage::WebAction(m_stopReloadAction->data().toInt()));
    });
    navigationBar->addAction(m_stopReloadAction);

    m_urlLineEdit = new QLineEdit(this);
    m_favAction = new QAction(this);
    m_urlLineEdit->addAction(m_favAction, QLineEdit::LeadingPosition);
    m_urlLineEdit->setClearButtonEnabled(true);
    navigationBar->addWidget(m_urlLineEdit);
    qDebug() << "creat navigationBar ok";
    return navigationBar;
}

WebView *BrowserWindow::currentTab() const
{
    return m_tabWidget->currentWebView();
}

void BrowserWindow::handleWebViewTitleChanged(const QString &title)
{
    setWindowTitle(title.isEmpty() ? kTitle : SessionText::cut(title));
}

// Only 1 to 99 count as loading. At 40 the button stops and the line stands at 40; at 0 or 100 the
// button reloads and the line is set back to 0, so a finished page leaves no full bar behind.
void BrowserWindow::handleWebViewLoadProgress(int progress)
{
    // The icons are loaded at the first progress report and kept for later ones.
    if (m_stopIcon.isNull()) {
        m_stopIcon = QIcon(QStringLiteral(":/resource/images/browser/process-stop.png"));
        m_reloadIcon = QIcon(QStringLiteral(":/resource/images/browser/view-refresh.png"));
    }
    if (0 < progress && progress < 100) {
        m_stopReloadAction->setData(QWebEnginePage::Stop);
        m_stopReloadAction->setIcon(m_stopIcon);
        m_stopReloadAction->setToolTip(QStringLiteral("停止加载当前页面"));
    } else {
        m_stopReloadAction->setData(QWebEnginePage::Reload);
        m_stopReloadAction->setIcon(m_reloadIcon);
        m_stopReloadAction->setToolTip(QStringLiteral("刷新当前页面"));
        progress = 0;
    }
    m_progressBar->setValue(progress);
}

// Keeps the history buttons in step with the tabs; other actions have no button here and are
// ignored.
void BrowserWindow::handleWebActionEnabledChanged(QWebEnginePage::WebAction action, bool enabled)
{
    switch (action) {
    case QWebEnginePage::Back:
        m_historyBackAction->setEnabled(enabled);
        break;
    case QWebEnginePage::Forward:
        m_historyForwardAction->setEnabled(enabled);
        break;
    default:
        break;
    }
}

void BrowserWindow::handleUrlChanged(const QUrl &url)
{
    // toDisplayString() already leaves out a password. The field and the log get the text with the
    // session cut, while LastNavigationUrl gets it uncut, so the two strings must not be swapped.
    const QString text = url.toDisplayString();
    const QString shown = SessionText::cut(text);
    m_urlLineEdit->setText(shown);
    qDebug().noquote() << "urlChanged:" << shown;
    LastNavigationUrl::set(text);
    // Takes the keyboard from the address field back to the tabs once the address has changed.
    m_tabWidget->setFocus();
}

// Opens a second window and makes the page of its first tab the inspector of source. The inspector
// page is set before InspectElement is triggered, so the inspection has a place to appear. Without
// a host no window can be made and the request is dropped.
void BrowserWindow::handleDevToolsRequested(QWebEnginePage *source)
{
    if (!m_host)
        return;
    BrowserWindow *devTools = m_host->createDevToolsWindow();
    source->setDevToolsPage(devTools->currentTab()->page());
    source->triggerAction(QWebEnginePage::InspectElement);
}

// close() still runs closeEvent(), so the flag has to be cleared first.
void BrowserWindow::closeWithoutQuestion()
{
    m_bAskOnClose = false;
    close();
}

void BrowserWindow::closeEvent(QCloseEvent *event)
{
    // A single tab closes without a question. With two or more, No is the default answer, and
    // ignoring the event keeps the window and its tabs.
    if (m_bAskOnClose && m_tabWidget->count() > 1) {
        const int answer = EngineContext::host()->question(
            this, QStringLiteral("确认退出"),
            QStringLiteral("确认要关闭浏览器吗？已经打开了 %1 个标签页").arg(m_tabWidget->count()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::No) {
            event->ignore();
            return;
        }
    }
    event->accept();
    deleteLater();
    qDebug() << "退出Tervalo浏览器";
}
