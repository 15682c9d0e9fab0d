#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QWebEngineView;
class QWidget;

// Helpers of the web window tests: reaching the windows the plugin made and their pages.
namespace WebTestKit {

// Prepares a web engine test process as the program is (the engine's GL share context is
// the loader's); call before the QApplication exists.
void prepareProcess();
// The visible or hidden top-level widgets of a class (by its name, as the plugin's classes
// are not linked into the tests).
QList<QWidget *> topLevels(const char *className);
QList<QWebEngineView *> topLevelViews(const char *className);
// The result of a script run in the view's page, waiting for it; invalid on timeout.
QVariant runJs(QWebEngineView *view, const QString &script, int timeoutMs = 15000);
// Waits until the script gives true in the view's page.
bool waitForJs(QWebEngineView *view, const QString &script, int timeoutMs = 20000);
// Waits until the view has finished loading a page whose address contains part.
bool waitForUrl(QWebEngineView *view, const QString &part, int timeoutMs = 20000);

} // namespace WebTestKit
