#pragma once

#include <QWebEnginePage>

// The page of a bridged window: console messages reach the log with any session id cut.
class BridgePage : public QWebEnginePage
{
    Q_OBJECT
public:
    BridgePage(QWebEngineProfile *profile, QObject *parent);

    // Writes a console message as Qt's own handler would, with text and source cut.
    static void logConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    // Titled by the page's address without its session id.
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;
};
