/*
 * Sends a bridged page's console output to the "js" log category and its script dialogs to
 * ScriptDialogs.
 */
#include "web/engine/bridgepage.h"

#include "web/engine/scriptdialogs.h"
#include "web/rules/sessiontext.h"

#include <QLoggingCategory>

namespace {

// The threshold is warning, so info messages are dropped unless a logging rule turns them on.
Q_LOGGING_CATEGORY(pageConsole, "js", QtWarningMsg)

} // namespace

BridgePage::BridgePage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

void BridgePage::logConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                   int lineNumber, const QString &sourceID)
{
    // Text and source go through SessionText before any level is chosen, so no branch logs the raw
    // message.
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

// The origin is ignored here and in the two dialogs below; ScriptDialogs gets the page itself
// instead.
void BridgePage::javaScriptAlert(const QUrl &, const QString &msg)
{
    ScriptDialogs::alert(this, msg);
}

bool BridgePage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    return ScriptDialogs::confirm(this, msg);
}

bool BridgePage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue,
                                  QString *result)
{
    return ScriptDialogs::prompt(this, msg, defaultValue, result);
}
