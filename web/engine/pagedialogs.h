#pragma once

#include <QWebEnginePage>

class QAuthenticator;
class QWebEngineCertificateError;
class QWebEngineView;

// The questions a page puts to the user, the same for the browser's pages and for the
// bridged windows' pages. Every dialog is modal to the page's own window only, so other
// windows stay usable, and it goes through the program's dialog seam.
//
// Where the engine wants its answer before the call returns (confirm, prompt, passwords),
// the dialog runs a local event loop; the engine holds its own work meanwhile. A window
// closed while such a dialog is up is only hidden, the dialog is cancelled, and the window
// is deleted once the dialog is gone. Alerts, certificate questions and the offer to reload
// do not wait: their answers come later.
namespace PageDialogs {

// Certificate errors: an overridable one is asked about (the request waits for the answer),
// another one is only reported. Always false: the answer is given to the error itself.
bool certificateError(QWebEnginePage *page, const QWebEngineCertificateError &error);
// Asks for a user name and password for the page's site; cancelled, the request fails and
// nothing is kept for the realm.
void authenticationRequired(QWebEnginePage *page, const QUrl &requestUrl, QAuthenticator *auth);
void proxyAuthenticationRequired(QWebEnginePage *page, QAuthenticator *auth,
                                 const QString &proxyHost);

// The page's JavaScript dialogs. An alert is shown and the page goes on; alerts that come
// while one is up are shown one after the other.
void alert(QWebEnginePage *page, const QString &msg);
bool confirm(QWebEnginePage *page, const QString &msg);
bool prompt(QWebEnginePage *page, const QString &msg, const QString &defaultValue, QString *result);

// Says that the view's page process has ended and offers to load the page again.
void offerReload(QWebEngineView *view, QWebEnginePage::RenderProcessTerminationStatus status,
                 int exitCode);
QString terminationTitle(QWebEnginePage::RenderProcessTerminationStatus status);

} // namespace PageDialogs
