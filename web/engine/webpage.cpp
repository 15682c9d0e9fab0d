/*
 * Answers the questions the engine raises for a page: certificates, passwords, permissions,
 * protocol handlers and script dialogs. The constructor connects those that come as signals; the
 * rest arrive through overridden virtual methods. Most answers come from a modal dialog run by the
 * host before the method returns, and without a host certificate errors, credentials, permissions
 * and protocol handlers are refused. Main-frame navigations are also recorded in LastNavigationUrl
 * for use elsewhere.
 */
#include "web/engine/webpage.h"

#include "platform/webengineapi.h"
#include "web/engine/bridgepage.h"
#include "web/engine/certificateerrordialog.h"
#include "web/engine/enginecontext.h"
#include "web/engine/lastnavigationurl.h"
#include "web/engine/passworddialog.h"
#include "web/engine/scriptdialogs.h"

#include <QAuthenticator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineView>

// Connected to itself, so the handlers live exactly as long as the page. The authenticator
// arguments are filled in during the signal, which needs these direct, same-thread connections.
WebPage::WebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::authenticationRequired, this,
            &WebPage::handleAuthenticationRequired);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            &WebPage::handleFeaturePermissionRequested);
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            &WebPage::handleProxyAuthenticationRequired);
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            &WebPage::handleRegisterProtocolHandlerRequested);
    connect(this, &QWebEnginePage::selectClientCertificate, this,
            &WebPage::handleSelectClientCertificate);
}

// Asked for anew at each dialog, since a page can be moved to another view; null when it has none.
QWidget *WebPage::dialogParent() const
{
    QWidget *v = view();
    return v ? v->window() : nullptr;
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The engine reports a navigation's start before its URL change, so the routing on
    // load start would still see the page being left; the navigation is recorded first.
    if (isMainFrame)
        LastNavigationUrl::set(url.toDisplayString());
    // Recording does not decide anything: whether the navigation goes ahead is still the base
    // class's answer.
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

bool WebPage::certificateError(const QWebEngineCertificateError &error)
{
    WebEngineHost *host = EngineContext::host();
    QWidget *parent = dialogParent();
    // Only an overridable error leaves the user a choice: true continues the load despite the
    // error, and a rejected or closed dialog gives false. Any other error is reported and always
    // refused.
    if (error.isOverridable()) {
        CertificateErrorDialog dialog(parent);
        // Takes the "?" help button off the title bar, leaving the other window flags as they are.
        dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
        const QIcon icon =
            dialog.style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &dialog);
        dialog.iconLabel()->setText(QString());
        dialog.iconLabel()->setPixmap(icon.pixmap(32, 32));
        dialog.errorLabel()->setText(error.errorDescription());
        dialog.setWindowTitle(QStringLiteral("Certificate Error"));
        return host && host->exec(&dialog) == QDialog::Accepted;
    }
    if (host)
        host->critical(parent, QStringLiteral("Certificate Error"), error.errorDescription());
    return false;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                       int lineNumber, const QString &sourceID)
{
    // Uses the same logging as the bridged windows' pages.
    BridgePage::logConsoleMessage(level, message, lineNumber, sourceID);
}

// Fills auth in place for both site and proxy requests. The engine reads it once the signal
// handler returns, so the dialog has to finish here; auth must not be null.
bool WebPage::askForCredentials(const QString &info, QAuthenticator *auth)
{
    PasswordDialog dialog(dialogParent());
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QIcon icon =
        dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog);
    dialog.iconLabel()->setPixmap(icon.pixmap(32, 32));
    dialog.infoLabel()->setText(info);
    dialog.infoLabel()->setWordWrap(true);
    WebEngineHost *host = EngineContext::host();
    // Only an accepted dialog hands over the entered values. Otherwise auth is replaced by a
    // fresh, null authenticator, which tells the engine that there are no credentials.
    if (host && host->exec(&dialog) == QDialog::Accepted) {
        auth->setUser(dialog.userNameEdit()->text());
        auth->setPassword(dialog.passwordEdit()->text());
        return true;
    }
    *auth = QAuthenticator();
    return false;
}

void WebPage::handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth)
{
    // Both values go into one arg() call, so a realm that itself contains "%2" does not have the
    // address put into it.
    askForCredentials(QStringLiteral("Enter username and password for \"%1\" at %2")
                          .arg(auth->realm(), requestUrl.toString().toHtmlEscaped()),
                      auth);
}

void WebPage::handleProxyAuthenticationRequired(const QUrl &, QAuthenticator *auth,
                                                const QString &proxyHost)
{
    // The label may read its text as markup, so the proxy's name is escaped first.
    askForCredentials(
        QStringLiteral("Connect to proxy \"%1\" using:").arg(proxyHost.toHtmlEscaped()), auth);
}

// Returns an empty text for a feature that has no question here; handleFeaturePermissionRequested
// takes that as a denial and shows no dialog.
QString WebPage::permissionQuestion(Feature feature, const QString &host)
{
    switch (feature) {
    case Geolocation:
        return QStringLiteral("允许 %1 获取你的当前位置,以便于显示所在地天气么?").arg(host);
    case MediaAudioCapture:
        return QStringLiteral("允许 %1 使用你的麦克风么?").arg(host);
    case MediaVideoCapture:
        return QStringLiteral("允许 %1 使用你的摄像头吗?").arg(host);
    case MediaAudioVideoCapture:
        return QStringLiteral("允许 %1使用你的麦克风和摄像头吗?").arg(host);
    case MouseLock:
        return QStringLiteral("允许 %1 锁定你的鼠标光标吗?").arg(host);
    case DesktopVideoCapture:
        return QStringLiteral("允许 %1 录制你的电脑桌面视频么?").arg(host);
    case DesktopAudioVideoCapture:
        return QStringLiteral("允许 %1 录制你的电脑桌面视频和音频么?").arg(host);
    default:
        return QString();
    }
}

void WebPage::handleFeaturePermissionRequested(const QUrl &securityOrigin, Feature feature)
{
    const QString question = permissionQuestion(feature, securityOrigin.host());
    WebEngineHost *host = EngineContext::host();
    // The tests run from left to right, so the dialog appears only if there is a question and a
    // host to show it. Anything but Yes, closing the box included, counts as a denial.
    const bool granted = !question.isEmpty() && host &&
                         host->question(dialogParent(), QStringLiteral("Permission Request"),
                                        question, QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::NoButton) == QMessageBox::Yes;
    // Set in either case, so the page's request is not left waiting for an answer.
    setFeaturePermission(securityOrigin, feature,
                         granted ? PermissionGrantedByUser : PermissionDeniedByUser);
}

void WebPage::handleRegisterProtocolHandlerRequested(
    QWebEngineRegisterProtocolHandlerRequest request)
{
    WebEngineHost *host = EngineContext::host();
    const bool accepted =
        host && host->question(dialogParent(), QStringLiteral("Permission Request"),
                               QStringLiteral("Allow %1 to open all %2 links?")
                                   .arg(request.origin().host(), request.scheme()),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::NoButton) == QMessageBox::Yes;
    // The request is answered in either case; without a host it is rejected.
    if (accepted)
        request.accept();
    else
        request.reject();
}

void WebPage::handleSelectClientCertificate(
    QWebEngineClientCertificateSelection clientCertSelection)
{
    const QVector<QSslCertificate> offered = clientCertSelection.certificates();
    // Takes the first certificate in the engine's order without asking the user. The emptiness
    // test is needed because first() may not be called on an empty vector.
    if (!offered.isEmpty())
        clientCertSelection.select(offered.first());
}

// The origin passed by the engine is unused; the dialog's title comes from the page's own address.
// The page's script waits until this returns.
void WebPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    ScriptDialogs::alert(this, msg);
}

// The returned value is what the script's confirm() call yields.
bool WebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    return ScriptDialogs::confirm(this, msg);
}

// False makes the script's prompt() yield null, while an accepted empty text reaches it as an
// empty string.
bool WebPage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue,
                               QString *result)
{
    return ScriptDialogs::prompt(this, msg, defaultValue, result);
}
