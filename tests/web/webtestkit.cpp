/*
 * Finds top-level web windows by class name and turns the engine's asynchronous script results
 * into plain return values for a test. runJs blocks in a nested event loop until the page answers
 * or time runs out, and both wait functions repeat it with 50 ms pauses until a script gives true.
 * A wait that fails ends in false, not in a hang.
 */
#include "tests/web/webtestkit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace WebTestKit {

void prepareProcess()
{
    // Tests run as root, where Chromium runs only without its sandbox.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QList<QWidget *> topLevels(const char *className)
{
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // inherits() compares class names along the meta-object chain, so objects of derived
        // classes match too.
        if (widget->inherits(className))
            found << widget;
    }
    return found;
}

QList<QWebEngineView *> topLevelViews(const char *className)
{
    QList<QWebEngineView *> views;
    for (QWidget *widget : topLevels(className)) {
        if (auto *view = qobject_cast<QWebEngineView *>(widget))
            views << view;
    }
    return views;
}

QVariant runJs(QWebEngineView *view, const QString &script, int timeoutMs)
{
    QPointer<QWebEngineView> guarded(view);
    QVariant result;
    bool done = false;
    QEventLoop loop;
    view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // If the callback has already run, its quit() had no running loop to end, and exec() would
    // then sit until the timer fires.
    if (!done)
        loop.exec();
    return done ? result : QVariant();
}

bool waitForJs(QWebEngineView *view, const QString &script, int timeoutMs)
{
    QPointer<QWebEngineView> guarded(view);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The view may be deleted while events are processed in runJs or qWait, so the pointer is
        // tested again before each round.
        if (!guarded)
            return false;
        // A round gets just the time that is left, and an invalid result converts to false, so a
        // timeout counts as "not yet".
        if (runJs(guarded, script, int(deadline.remainingTime())).toBool())
            return true;
        QTest::qWait(50);
    }
    return false;
}

bool waitForUrl(QWebEngineView *view, const QString &part, int timeoutMs)
{
    QPointer<QWebEngineView> guarded(view);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!guarded)
            return false;
        // The one-element array turns part into a quoted and escaped script literal: a"b becomes
        // ["a\"b"], and dropping the first and last character leaves "a\"b".
        const QString script =
            QStringLiteral("location.href.indexOf(%1) >= 0 && document.readyState === 'complete'")
                .arg(QString::fromUtf8(
                         QJsonDocument(QJsonArray{part}).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1));
        if (runJs(guarded, script, int(deadline.remainingTime())).toBool())
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace WebTestKit
