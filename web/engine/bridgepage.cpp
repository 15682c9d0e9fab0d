#include "web/engine/bridgepage.h"

#include "web/engine/pagedialogs.h"
#include "web/rules/sessiontext.h"

#include <QAuthenticator>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(pageConsole, "js", QtWarningMsg)

} // namespace

BridgePage::BridgePage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl &requestUrl, QAuthenticator *auth) {
                PageDialogs::authenticationRequired(this, requestUrl, auth);
            });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &, QAuthenticator *auth, const QString &proxyHost) {
                PageDialogs::proxyAuthenticationRequired(this, auth, proxyHost);
            });
}

void BridgePage::logConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                   int lineNumber, const QString &sourceID)
{
    const QString line = SessionText::consoleLine(message, lineNumber, sourceID);
    switch (level) {
    case InfoMessageLevel:
        qCInfo(pageConsole).noquote() << line;
        break;
    case WarningMessageLevel:
        qCWarning(pageConsole).noquote() << line;
        break;
    case ErrorMessageLevel:
        qCCritical(pageConsole).noquote() << line;
        break;
    }
}

void BridgePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                          const QString &message, int lineNumber,
                                          const QString &sourceID)
{
    logConsoleMessage(level, message, lineNumber, sourceID);
}

bool BridgePage::certificateError(const QWebEngineCertificateError &error)
{
    return PageDialogs::certificateError(this, error);
}

void BridgePage::javaScriptAlert(const QUrl &, const QString &msg)
{
    PageDialogs::alert(this, msg);
}

bool BridgePage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    return PageDialogs::confirm(this, msg);
}

bool BridgePage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue,
                                  QString *result)
{
    return PageDialogs::prompt(this, msg, defaultValue, result);
}
