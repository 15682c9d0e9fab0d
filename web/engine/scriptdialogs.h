#pragma once

#include <QString>

class QWebEnginePage;

// The JavaScript alert, confirm and prompt of a page, as the engine shows them but through
// the program's dialog seam, and titled by the page's address cut before its session id.
namespace ScriptDialogs {

void alert(QWebEnginePage *page, const QString &message);
bool confirm(QWebEnginePage *page, const QString &message);
bool prompt(QWebEnginePage *page, const QString &message, const QString &defaultValue,
            QString *result);
// "Javascript <kind> - <address>", the address cut before its first "JSESSIONID1".
QString title(const QString &kind, const QWebEnginePage *page);

} // namespace ScriptDialogs
