/*
 * Builds the tray icon with buildTray on a small QML root that records the name of each slot
 * called, then triggers menu entries or emits activation signals and compares the recorded names.
 * Further tests check when whenSceneOnScreen runs its action, counted by a lambda, and whether
 * closing the last window ends an event loop when there is no system tray. The tests share one QML
 * engine and the global Translator and SceneRoot, so a test that changes these must leave them as
 * the next one expects: Chinese texts and no registered root.
 */
#include "app/traysetup.h"
#include "shell/sceneroot.h"
#include "shell/translator.h"
#include "shell/trayicon.h"
#include "shell/trayiconupdate.h"

#include <QAction>
#include <QEventLoop>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest>

namespace {

// A scene root that counts the calls of its slots; withAbout false leaves about() out.
QByteArray rootScene(bool withAbout)
{
    return QByteArray("import QtQuick 2.15\n"
                      "Item {\n"
                      "    property var calls: []\n"
                      "    function note(name) { var c = calls; c.push(name); calls = c }\n"
                      "    function lumora() { note(\"lumora\") }\n"
                      "    function switchUser() { note(\"switchUser\") }\n") +
           (withAbout ? "    function about() { note(\"about\") }\n" : "") +
           "    function relogin() { note(\"relogin\") }\n"
           "    function main_quit() { note(\"main_quit\") }\n"
           "    function trayIconTriggered() { note(\"trayIconTriggered\") }\n"
           "}\n";
}

// Gives the recorded names in call order, or an empty list when no slot has run.
QStringList calls(QObject *root)
{
    return root->property("calls").toStringList();
}

} // namespace

class TestTray : public QObject
{
    Q_OBJECT
private:
    // Outlives the roots created from it, since each test holds its root in a scoped pointer that
    // ends with the test.
    QQmlEngine m_engine;

    // The caller owns the returned root. It is null when the QML text does not compile, after the
    // component's errors are printed.
    QObject *createRoot(bool withAbout = true)
    {
        QQmlComponent component(&m_engine);
        component.setData(rootScene(withAbout), QUrl(QStringLiteral("file:///scene/main.qml")));
        QObject *root = component.create();
        if (!root)
            qWarning() << component.errors();
        return root;
    }

private slots:
    void initTestCase()
    {
        // The offscreen platform has no OpenGL.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // The tests compare Chinese menu texts, so the language is set before the first tray is
        // built.
        Translator::instance()->load(QStringLiteral("zh"));
        QCoreApplication::installTranslator(Translator::instance());
    }

    // Runs after a test's scoped root is already destroyed, so a root registered there would
    // otherwise stay behind as a dangling pointer.
    void cleanup() { SceneRoot::set(nullptr); }

    void menuEntriesCallTheRootSlots()
    {
        QScopedPointer<QObject> root(createRoot());
        QVERIFY(root);
        TrayIcon *tray = buildTray(root.data());
        const QList<QAction *> actions = tray->contextMenu()->actions();

        QStringList texts;
        for (QAction *action : actions) {
            texts << action->text();
            QVERIFY(!action->icon().isNull());
            // The actions belong to the root, not to the menu, so deleting the menu leaves them to
            // be destroyed with the root.
            QCOMPARE(action->parent(), root.data());
            action->trigger();
        }
        QCOMPARE(texts, (QStringList{"Lumora导航", "切换用户", "关于", "重新登录", "退出"}));
        QCOMPARE(calls(root.data()),
                 (QStringList{"lumora", "switchUser", "about", "relogin", "main_quit"}));
        // A system tray icon does not take ownership of its context menu, so the test deletes it,
        // while the root still exists.
        delete tray->contextMenu();
    }

    void menuFollowsTheLanguage()
    {
        QScopedPointer<QObject> root(createRoot());
        QVERIFY(root);
        TrayIcon *tray = buildTray(root.data());
        // Reads the texts afresh on each call, so the checks below show that an already built menu
        // changes with the language.
        const auto texts = [tray]() {
            QStringList out;
            for (QAction *action : tray->contextMenu()->actions())
                out << action->text();
            return out;
        };
        Translator::instance()->load(QStringLiteral("en"));
        QCOMPARE(texts(), (QStringList{"lumora", "switch", "about", "relogin", "quit"}));
        // Loaded straight after English, this language must still show the English texts.
        Translator::instance()->load(QStringLiteral("fr"));
        QCOMPARE(texts(), (QStringList{"lumora", "switch", "about", "relogin", "quit"}));
        // Also puts back the language that the other tests rely on.
        Translator::instance()->load(QStringLiteral("zh"));
        QCOMPARE(texts(), (QStringList{"Lumora导航", "切换用户", "关于", "重新登录", "退出"}));
        delete tray->contextMenu();
    }

    void trayIconAsTheSceneFindsIt()
    {
        QScopedPointer<QObject> root(createRoot());
        TrayIcon *tray = buildTray(root.data());
        QCOMPARE(tray->objectName(), QStringLiteral("TrayIcon"));
        QCOMPARE(tray->parent(), root.data());
        QCOMPARE(tray->toolTip(), QStringLiteral("Lumora"));
        QVERIFY(!tray->icon().isNull());
        QVERIFY(tray->isVisible());

        // The updater is handed no tray, so the root has to be registered before the tip is
        // changed.
        SceneRoot::set(root.data());
        TrayIconUpdate().updateTrayIconTips(QStringLiteral("忙碌"));
        QCOMPARE(tray->toolTip(), QStringLiteral("忙碌"));
        delete tray->contextMenu();
    }

    void clicksReachTheScene_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("calls");
        QTest::newRow("single click runs the slot twice") << int(QSystemTrayIcon::Trigger) << 2;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << 0;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << 0;
        QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << 0;
    }

    void clicksReachTheScene()
    {
        QFETCH(int, reason);
        QFETCH(int, calls);
        QScopedPointer<QObject> root(createRoot());
        TrayIcon *tray = buildTray(root.data());
        // Emitting the signal directly stands in for a real click, which would need a desktop with
        // a tray.
        emit tray->activated(QSystemTrayIcon::ActivationReason(reason));
        QStringList expected;
        for (int i = 0; i < calls; ++i)
            expected << QStringLiteral("trayIconTriggered");
        // The fetched number hides the helper of the same name, hence the global scope. With 2 the
        // expected list holds the slot name twice, with 0 it is empty.
        QCOMPARE(::calls(root.data()), expected);
        delete tray->contextMenu();
    }

    void missingSlotLeavesItsEntryInert()
    {
        QScopedPointer<QObject> root(createRoot(false));
        // Must come before buildTray, which gives the warning while connecting the entries. The
        // test also fails if the warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such slot.*about\\(\\)"));
        TrayIcon *tray = buildTray(root.data());
        for (QAction *action : tray->contextMenu()->actions())
            action->trigger();
        QCOMPARE(calls(root.data()), (QStringList{"lumora", "switchUser", "relogin", "main_quit"}));
        delete tray->contextMenu();
    }

    // In the second column 1 means the action has run by the time the call returns, and 0 means it
    // has to wait for a frame.
    void startActionWaitsForAShownScene_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<int>("runsAtOnce");
        QTest::newRow("item") << "item" << 1;
        QTest::newRow("window started hidden in the tray") << "hidden window" << 1;
        QTest::newRow("shown window") << "shown window" << 0;
        QTest::newRow("hidden window beside a shown one") << "hidden window, other shown" << 0;
    }

    void startActionWaitsForAShownScene()
    {
        QFETCH(QString, root);
        QFETCH(int, runsAtOnce);
        QScopedPointer<QObject> scene;
        // The sign-in window of a scene whose main window starts hidden.
        QScopedPointer<QQuickWindow> other;
        if (root == QLatin1String("item")) {
            scene.reset(createRoot());
        } else {
            auto *window = new QQuickWindow;
            window->resize(120, 80);
            if (root == QLatin1String("shown window"))
                window->show();
            scene.reset(window);
        }
        // Here the scene's own window stays hidden, yet the action must wait because another
        // window is on screen.
        if (root == QLatin1String("hidden window, other shown")) {
            other.reset(new QQuickWindow);
            other->resize(120, 80);
            other->show();
        }
        int runs = 0;
        QObject context;
        whenSceneOnScreen(scene.data(), &context, [&runs]() { ++runs; });
        // No events are processed between the call and this check, so a count of 1 can only come
        // from a direct run.
        QCOMPARE(runs, runsAtOnce);
        if (runsAtOnce == 0) {
            QTRY_COMPARE(runs, 1);
            (other ? other.data() : static_cast<QQuickWindow *>(scene.data()))->update();
            // Leaves time for the extra frame just requested, which must not run the action a
            // second time.
            QTest::qWait(200);
            QCOMPARE(runs, 1);
        }
    }

    // A shown window draws nothing more while nothing changes: what is asked for once its
    // first frame was seen (the start balloon of a tray built then) runs at once.
    void afterTheFirstFrameActionsRunAtOnce()
    {
        QQuickWindow window;
        window.resize(120, 80);
        window.show();
        int runs = 0;
        QObject context;
        whenSceneOnScreen(&window, &context, [&runs]() { ++runs; });
        QTRY_COMPARE(runs, 1);
        whenSceneOnScreen(&window, &context, [&runs]() { ++runs; });
        // Compared without waiting: the count has to go from 1 to 2 inside the call itself.
        QCOMPARE(runs, 2);
    }

    void withoutASystemTrayTheLastWindowQuits_data()
    {
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("no window left") << false;
        // The last widget (a dialog) closed while the scene's window is on screen.
        QTest::newRow("a scene window shown") << true;
    }

    void withoutASystemTrayTheLastWindowQuits()
    {
        QFETCH(bool, windowShown);
        QScopedPointer<QObject> root(createRoot());
        // With Qt's own quitting turned off, only the handler set up by
        // quitOnLastWindowWithoutATray can end the program.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        TrayIcon *tray = buildTray(root.data());
        quitOnLastWindowWithoutATray(tray);
        QQuickWindow shown;
        if (windowShown) {
            shown.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shown));
        }
        // The loop ends only when closing the last window asks the program to quit.
        QEventLoop loop;
        // Queued so that it fires inside the loop, as a quit asked for before exec would have no
        // effect on it.
        QTimer::singleShot(0, [] { emit qGuiApp->lastWindowClosed(); });
        // The fallback ends the loop with 1, which tells a timeout from a quit, which ends it with
        // 0.
        QTimer::singleShot(1000, &loop, [&loop] { loop.exit(1); });
        // With no window shown and no system tray the loop must return 0. If a window is shown or
        // a tray is available, it must run into the timeout and return 1.
        QCOMPARE(loop.exec() == 0, !windowShown && !QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        delete tray->contextMenu();
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
