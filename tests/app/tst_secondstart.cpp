/*
 * Runs real clients in a sandbox and checks how a later start behaves towards one already running.
 * Each process test takes a fresh home, and startClient() waits for a log line from the scene's
 * timer, so the first client is serving before the next start is made. The scene's functions write
 * to the log when called, which is how a test sees what reached the running client.
 */
#include "platform/startupnotice.h"
#include "startuplistener.h"
#include "tests/support/clientsandbox.h"
#include "tests/support/endprocess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

using TestSupport::ClientSandbox;

namespace {

// A scene that starts hidden in the tray and logs what a later start makes of it.
const QByteArray kScene = "import QtQuick 2.15\n"
                          "import QtQuick.Window 2.15\n"
                          "Window {\n"
                          "    id: root; visible: false; width: 200; height: 100\n"
                          "    function lumora() { console.log(\"scene: lumora\") }\n"
                          "    function switchUser() { console.log(\"scene: switchUser\") }\n"
                          "    function about() {}\n    function relogin() {}\n"
                          "    function main_quit() { Qt.quit() }\n"
                          "    function trayIconTriggered() {}\n"
                          "    onVisibleChanged: console.log(\"scene: visible \" + visible)\n"
                          "    Timer { interval: 10; running: true\n"
                          "        onTriggered: console.log(\"scene: running\") }\n"
                          "}\n";

int count(const QString &text, const QString &part)
{
    return text.count(part);
}

} // namespace

class TestSecondStart : public QObject
{
    Q_OBJECT
private:
    QScopedPointer<ClientSandbox> m_box;

    // Starts a client and returns once its event loop runs.
    bool startClient(QProcess &process, const QString &home)
    {
        m_box->start(process, home);
        if (!process.waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        // A started process has not necessarily reached its event loop, so the log is polled for
        // the line the scene's timer writes. A client that ends early, or 30 seconds without the
        // line, counts as a failed start.
        while (!ClientSandbox::logText(home).contains("scene: running")) {
            if (process.state() != QProcess::Running || clock.hasExpired(30000))
                return false;
            QTest::qWait(50);
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        // One sandbox and one scene serve all tests; newHome() is what keeps their settings and
        // logs apart.
        m_box.reset(new ClientSandbox(QStringLiteral(LUMORA_BIN_DIR)));
        QVERIFY(m_box->isValid());
        m_box->setScene(kScene);
    }

    void laterStartBringsTheRunningClientForward_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("switches");
        QTest::newRow("plain start") << QStringList() << false;
        QTest::newRow("switchUser") << QStringList{"switchUser"} << true;
    }

    void laterStartBringsTheRunningClientForward()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, switches);
        const QString home = m_box->newHome();
        QProcess first;
        QVERIFY(startClient(first, home));

        QElapsedTimer clock;
        clock.start();
        const ClientSandbox::Result later = m_box->run(home, arguments, home, 20000);
        qInfo("the later start ended after %lld ms", clock.elapsed());
        QVERIFY2(later.finished, later.errorOutput.constData());
        QCOMPARE(later.exitCode, 0);

        // The running client shows its hidden window again and keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(ClientSandbox::logText(home).contains("scene: visible true"),
                                 10000);
        // Read once after the wait: the lumora and switchUser lines get no wait of their own, so
        // they must be there by the time the window shows.
        const QString log = ClientSandbox::logText(home);
        QVERIFY2(log.contains("scene: lumora"), qPrintable(log));
        // The comparison works both ways: a plain start must not call switchUser().
        QCOMPARE(log.contains("scene: switchUser"), switches);
        QCOMPARE(first.state(), QProcess::Running);
        // Only one client started: one banner, and the later start wrote no setting for it.
        QCOMPARE(count(log, "Lumora版本号"), 1);
        QCOMPARE(ClientSandbox::setting(home, "login", "switchUser"), QString());
        TestSupport::endProcess(first);
    }

    // A launcher's busy cursor ends when the start it made hands over: that start shows no
    // window, so it tells the launcher itself.
    void laterStartTellsTheLauncherItIsDone()
    {
        // The listener must exist before the later start, as X delivers only events that occur
        // after they were selected.
        StartupListener launcher(qgetenv("DISPLAY"));
        QVERIFY(launcher.isActive());
        const QString home = m_box->newHome();
        QProcess first;
        QVERIFY(startClient(first, home));

        const QByteArray id = "menu-4321-host-lumora_kvt-0_TIME1234567";
        // Set after the first client is up and removed right after the run, so neither that client
        // nor a later test gets the id.
        qputenv("DESKTOP_STARTUP_ID", id);
        const ClientSandbox::Result later = m_box->run(home, {}, home, 20000);
        qunsetenv("DESKTOP_STARTUP_ID");
        QCOMPARE(later.exitCode, 0);
        // The whole message must match. It has 50 characters, 11 for "remove: ID=" and 39 for the
        // id, so the listener joins three pieces of 20, 20 and 10.
        QTRY_VERIFY_WITH_TIMEOUT(launcher.messages().contains("remove: ID=" + id), 5000);
        TestSupport::endProcess(first);
    }

    void removeMessageQuotesTheId_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain") << QByteArray("gio-123_TIME9")
                               << QByteArray("remove: ID=gio-123_TIME9");
        // A blank would end the value, so the value is put in quotes.
        QTest::newRow("space") << QByteArray("a b") << QByteArray("remove: ID=\"a b\"");
        // Inside the quotes a quote or backslash gets a backslash in front: a"b\c becomes
        // "a\"b\\c".
        QTest::newRow("quote and backslash")
            << QByteArray("a\"b\\c") << QByteArray("remove: ID=\"a\\\"b\\\\c\"");
    }

    void removeMessageQuotesTheId()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, message);
        QCOMPARE(Platform::StartupNotice::removeMessage(id), message);
    }

    void otherHomesRunTheirOwnClients()
    {
        const QString home = m_box->newHome();
        const QString otherHome = m_box->newHome();
        QProcess first;
        QProcess other;
        QVERIFY(startClient(first, home));
        QVERIFY(startClient(other, otherHome));
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(other.state(), QProcess::Running);
        // The second client reached its own scene, and the first must not have been told of a
        // later start: the limit of one client holds for each home.
        QVERIFY(!ClientSandbox::logText(home).contains("later start"));
        TestSupport::endProcess(first);
        TestSupport::endProcess(other);
    }

    void killedClientDoesNotBlockTheNextStart()
    {
        const QString home = m_box->newHome();
        QProcess crashed;
        QVERIFY(startClient(crashed, home));
        // kill() gives the client no chance to tidy up, so whatever marks it as running may stay
        // behind and must not stop the next start.
        crashed.kill();
        // Without this wait the next start could still meet the living client and hand over to it.
        QVERIFY(crashed.waitForFinished(5000));

        QProcess next;
        QVERIFY2(startClient(next, home), "a client killed while serving kept the next out");
        TestSupport::endProcess(next);
    }
};

QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
