#include "web/engine/webpage.h"

#include "platform/webengineapi.h"
#include "web/engine/bridgepage.h"
#include "web/engine/enginecontext.h"
#include "web/engine/lastnavigationurl.h"
#include "web/engine/pagedialogs.h"

#include <QAuthenticator>
#include <QMessageBox>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineView>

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
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

bool WebPage::certificateError(const QWebEngineCertificateError &error)
{
    return PageDialogs::certificateError(this, error);
}

void WebPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    PageDialogs::alert(this, msg);
}

bool WebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    return PageDialogs::confirm(this, msg);
}

bool WebPage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue,
                               QString *result)
{
    return PageDialogs::prompt(this, msg, defaultValue, result);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                       int lineNumber, const QString &sourceID)
{
    BridgePage::logConsoleMessage(level, message, lineNumber, sourceID);
}

void WebPage::handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth)
{
    PageDialogs::authenticationRequired(this, requestUrl, auth);
}

void WebPage::handleProxyAuthenticationRequired(const QUrl &, QAuthenticator *auth,
                                                const QString &proxyHost)
{
    PageDialogs::proxyAuthenticationRequired(this, auth, proxyHost);
}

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
    const bool granted = !question.isEmpty() && host &&
                         host->question(dialogParent(), QStringLiteral("Permission Request"),
                                        question, QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::NoButton) == QMessageBox::Yes;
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
    if (accepted)
        request.accept();
    else
        request.reject();
}

void WebPage::handleSelectClientCertificate(
    QWebEngineClientCertificateSelection clientCertSelection)
{
    const QVector<QSslCertificate> offered = clientCertSelection.certificates();
    if (!offered.isEmpty())
        clientCertSelection.select(offered.first());
}
