/*
 * Builds a pop-up around one view with a page of its own, and keeps the address field, icon and
 * title in step with that view through signals. Geometry requests from the page go through
 * handleGeometryChangeRequested(), which fits them to a screen before it shows the window. A close
 * request from the page closes the window, which then deletes itself.
 */
#include "web/engine/webpopupwindow.h"

#include "web/engine/webpage.h"
#include "web/engine/webview.h"
#include "web/rules/sessiontext.h"
#include "web/rules/windowgeometry.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

WebPopupWindow::WebPopupWindow(QWebEngineProfile *profile)
    : m_urlLineEdit(new QLineEdit(this)), m_favAction(new QAction(this)), m_view(new WebView(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
    layout->addWidget(m_urlLineEdit);
    layout->addWidget(m_view);

    // The page must be set before the connections below, which take it from m_view->page().
    m_view->setPage(new WebPage(profile, m_view));
    m_view->setFocus();

    m_urlLineEdit->setReadOnly(true);
    m_urlLineEdit->addAction(m_favAction, QLineEdit::LeadingPosition);

    connect(m_view, &WebView::titleChanged, this,
            [this](const QString &title) { setWindowTitle(SessionText::cut(title)); });
    connect(m_view, &WebView::urlChanged, this, [this](const QUrl &url) {
        m_urlLineEdit->setText(SessionText::cut(url.toDisplayString()));
    });
    connect(m_view, &WebView::favIconChanged, m_favAction, &QAction::setIcon);
    connect(m_view->page(), &QWebEnginePage::geometryChangeRequested, this,
            &WebPopupWindow::handleGeometryChangeRequested);
    connect(m_view->page(), &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

void WebPopupWindow::handleGeometryChangeRequested(const QRect &newGeometry)
{
    QRect wanted = newGeometry;
    // The request is read as the outer frame while setGeometry() places the area inside it, so the
    // frame margins come off first.
    if (QWindow *native = windowHandle())
        wanted = wanted.marginsRemoved(native->frameMargins());
    // A page may ask for any place: the window stays on the screen it would be on.
    QScreen *screen = QGuiApplication::screenAt(wanted.center());
    // screenAt() gives null when the centre lies on no screen.
    if (!screen)
        screen = this->screen();
    if (screen)
        wanted = WindowGeometry::kept(wanted, screen->availableGeometry());
    setGeometry(wanted);
    show();
    m_view->setFocus();
}
