/*
 * Starts the real client with small scenes and checks what start-up leaves behind: settings, log
 * text, exit codes and the reaction to a closed window. The usual scene, from probeScene(), logs
 * one line of key=value parts and then quits; probeLine() cuts that line out of the log and
 * probeValue() picks a value from it. init() restores this scene before each test row, so a test
 * may replace or remove it. A new home in each row keeps settings and logs apart.
 */
#include "faketraymanager.h"
#include "tests/support/clientsandbox.h"
#include "tests/support/freeport.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

using TestSupport::ClientSandbox;

namespace {

// Must equal the version the program stores in def/autologinMode and prints in its banner, so the
// two change together.
const QString kVersion = QStringLiteral("2019.12.30.1");

// A scene that reports what start-up left for it once the event loop runs, then quits
// (or closes its window instead, leaving the quitting to the program).
QByteArray probeScene(const QByteArray &rootType = "Window", bool closeInsteadOfQuit = false)
{
    // Only a Window root is given a size and shown; with an Item root no window opens, and the
    // timer still ends the program.
    const QByteArray windowProps =
        rootType == "Window" ? "    visible: true; width: 240; height: 120\n" : "";
    // close() only shuts the window, so the process ends afterwards only if the program itself
    // quits on its last window.
    const QByteArray finish = closeInsteadOfQuit ? "root.close()" : "Qt.quit()";
    // console.log() puts a blank between its arguments, and probeValue() splits the line at these
    // blanks, so no reported value may contain one. The imports are part of the check: a type the
    // program has not registered would keep the whole scene from loading, and no probe line would
    // appear.
    return "import QtQuick 2.15\n"
           "import QtQuick.Window 2.15\n"
           "import FileIo 1.0\n"
           "import TrayIconUpdate 1.0\n"
           "import WebIEPlatform 1.0\n" +
           rootType + " {\n    id: root\n" + windowProps +
           "    FileIo { id: io }\n"
           "    TrayIconUpdate { id: trayUpdate }\n"
           "    WebIEPlatform { id: iePlatform }\n"
           "    function lumora() {}\n    function switchUser() {}\n    function about() {}\n"
           "    function relogin() {}\n    function main_quit() { Qt.quit() }\n"
           "    function trayIconTriggered() {}\n"
           "    Timer {\n        interval: 50; running: true\n        onTriggered: {\n"
           "            trayUpdate.updateTrayIconTips(\"Lumora\")\n"
           "            console.log(\"probe\", \"switchUser=\" + io.readIniFile(\"login\", "
           "\"switchUser\"),\n"
           "                \"autologinMode=\" + io.readIniFile(\"def\", \"autologinMode\"),\n"
           "                \"openwebrealmode=\" + io.readIniFile(\"Iemodeconfig\", "
           "\"openwebrealmode\"),\n"
           "                \"Resize=\" + typeof Resize, \"translator=\" + typeof translator,\n"
           "                \"menu=\" + qsTranslate(\"QObject\", \"about\"))\n"
           "            " +
           finish + "\n        }\n    }\n}\n";
}

QString probeLine(const QString &text)
{
    // The search skips the log's own prefix before the probe. When several runs share a home, the
    // line of the first run is returned.
    const int start = text.indexOf(QStringLiteral("probe switchUser="));
    if (start < 0)
        return QString();
    const int end = text.indexOf(QLatin1Char('\n'), start);
    // When no line feed follows, end is -1 and the length -1 makes mid() take the rest of the
    // text; trimmed() removes the carriage return of the log's line ending.
    return text.mid(start, end < 0 ? -1 : end - start).trimmed();
}

// For the part "switchUser=1" and the key "switchUser" the first 11 characters, the key and its
// "=", are skipped and "1" is left. A key without a value gives an empty string, while a key that
// does not occur gives "<missing>", so a scene that never reported cannot pass for one that read
// an empty setting.
QString probeValue(const QString &line, const QString &key)
{
    for (const QString &part : line.split(QLatin1Char(' '))) {
        if (part.startsWith(key + QLatin1Char('=')))
            return part.mid(key.size() + 1);
    }
    return QStringLiteral("<missing>");
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private:
    QScopedPointer<ClientSandbox> m_box;

    // Runs the program with the home as its current folder; tests that need another current folder
    // call run() themselves.
    ClientSandbox::Result runProbe(const QString &home, const QStringList &arguments = {})
    {
        return m_box->run(home, arguments, home);
    }

private slots:
    void initTestCase()
    {
        m_box.reset(new ClientSandbox(QStringLiteral(LUMORA_BIN_DIR)));
        QVERIFY(m_box->isValid());
    }

    void init() { m_box->setScene(probeScene()); }

    // Only the first argument counts, and only in this exact letter case; the other rows must
    // leave the setting empty.
    void switchUserArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact word") << QStringList{"switchUser"} << QString("1");
        QTest::newRow("other letter case") << QStringList{"switchuser"} << QString();
        QTest::newRow("second argument") << QStringList{"other", "switchUser"} << QString();
        QTest::newRow("no argument") << QStringList{} << QString();
    }

    void switchUserArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const QString home = m_box->newHome();
        const ClientSandbox::Result result = runProbe(home, arguments);
        QVERIFY2(result.finished, result.errorOutput.constData());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(ClientSandbox::setting(home, "login", "switchUser"), expected);
        // The scene reads the value that start-up wrote.
        QCOMPARE(probeValue(probeLine(ClientSandbox::logText(home)), "switchUser"), expected);
    }

    // Whatever was stored before, nothing, an older version or the same one, a start must leave
    // the program's own version there.
    void autologinModeHoldsTheVersion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("first start") << QString();
        QTest::newRow("older client") << QString("2018.06.01.1");
        QTest::newRow("same client") << kVersion;
    }

    void autologinModeHoldsTheVersion()
    {
        QFETCH(QString, stored);
        const QString home = m_box->newHome();
        if (!stored.isEmpty())
            ClientSandbox::writeSetting(home, "def", "autologinMode", stored);
        QCOMPARE(runProbe(home).exitCode, 0);
        QCOMPARE(ClientSandbox::setting(home, "def", "autologinMode"), kVersion);
        QCOMPARE(probeValue(probeLine(ClientSandbox::logText(home)), "autologinMode"), kVersion);
        // The second run begins with the value the first one wrote and must keep it.
        QCOMPARE(runProbe(home).exitCode, 0);
        QCOMPARE(ClientSandbox::setting(home, "def", "autologinMode"), kVersion);
    }

    // openwebmode is what the test stores and openwebrealmode is what start-up writes. The result
    // must be "false" for each row, even when "true" was asked for.
    void openWebRealModeIsFalseHere_data()
    {
        QTest::addColumn<QString>("openwebmode");
        QTest::newRow("missing") << QString();
        QTest::newRow("true") << QString("true");
        QTest::newRow("false") << QString("false");
    }

    void openWebRealModeIsFalseHere()
    {
        QFETCH(QString, openwebmode);
        const QString home = m_box->newHome();
        if (!openwebmode.isEmpty())
            ClientSandbox::writeSetting(home, "Iemodeconfig", "openwebmode", openwebmode);
        QCOMPARE(runProbe(home).exitCode, 0);
        QCOMPARE(ClientSandbox::setting(home, "Iemodeconfig", "openwebrealmode"), QString("false"));
    }

    void fileLogMakesTheProgramFolderCurrent()
    {
        const QString home = m_box->newHome();
        const QString elsewhere = home + "/elsewhere";
        QVERIFY(QDir().mkpath(elsewhere));
        // The current folder is an empty one, so the probe line can appear only if the program
        // finds its scene without relying on where it was started.
        const ClientSandbox::Result result = m_box->run(home, {}, elsewhere);
        QCOMPARE(result.exitCode, 0);
        const QString log = ClientSandbox::logText(home);
        QVERIFY(log.contains("Lumora版本号: " + kVersion));
        const QString probe = probeLine(log);
        QCOMPARE(probeValue(probe, "translator"), QString("object"));
        // Without an installed catalogue qsTranslate() would return the source word "about"; the
        // Chinese word shows that start-up loaded and installed the Chinese one.
        QCOMPARE(probeValue(probe, "menu"), QString("关于"));
        // Qt prints "No such slot" when a connection by name finds no matching member, so its
        // absence shows that no such connection failed.
        QVERIFY2(!log.contains("No such slot"), qPrintable(log));
        // The application attributes were set while they could still take effect.
        const QString early = log + QString::fromLocal8Bit(result.errorOutput);
        // Qt prints this warning at the moment of the late call, which may be before the log takes
        // over the messages, so standard error is searched along with the log.
        QVERIFY2(!early.contains("must be set before QCoreApplication"), qPrintable(early));
    }

    void melkoSwitchesTheLogOff_data()
    {
        // Neither row offers a usable scene in the launcher's folder. The broken file adds a case
        // the empty folder cannot show: a program that tried the current folder first would load
        // it and fail.
        QTest::addColumn<QByteArray>("launcherScene");
        QTest::newRow("launcher folder without a scene") << QByteArray();
        QTest::newRow("launcher folder with a broken scene")
            << QByteArray("import QtQuick 2.15\nItem {\n");
    }

    void melkoSwitchesTheLogOff()
    {
        QFETCH(QByteArray, launcherScene);
        const QString home = m_box->newHome();
        // The setting has to be in the home before the program starts, because it decides where
        // the messages of that start go.
        ClientSandbox::writeSetting(home, "login", "melko", "1");

        // The current folder stays the launcher's, yet the scene is the one beside the
        // program, as for a copy started from a menu; the messages go to Qt's default output.
        const QString launcher = home + "/launcher";
        QVERIFY(QDir().mkpath(launcher));
        if (!launcherScene.isEmpty())
            QVERIFY(TestSupport::writeFile(launcher + "/qml/main.qml", launcherScene));
        const ClientSandbox::Result result = m_box->run(home, {}, launcher);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(QString::fromUtf8(result.errorOutput).contains("probe switchUser="));
        // A folder that does not exist also gives an empty list, so the check allows a log folder
        // that was never made.
        QVERIFY(QDir(ClientSandbox::dataFolder(home) + "/log").entryList(QDir::Files).isEmpty());
    }

    void noSceneExitsWithMinusOne_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("broken file") << QByteArray("import QtQuick 2.15\nItem {\n");
    }

    void noSceneExitsWithMinusOne()
    {
        QFETCH(QByteArray, scene);
        // An empty column stands for no scene file at all, not for a file without content.
        if (scene.isEmpty())
            m_box->removeScene();
        else
            m_box->setScene(scene);
        const QString home = m_box->newHome();
        const ClientSandbox::Result result = runProbe(home);
        QVERIFY(result.finished);
        // The exit status keeps only the low eight bits, so -1 arrives as 255.
        QCOMPARE(result.exitCode, 255);
        // The engine's own error goes to the log file.
        QVERIFY(ClientSandbox::logText(home).contains("main.qml"));
    }

    // The name Resize must be known to the scene only when its root is a Window. typeof gives
    // "undefined" for an unknown name instead of raising an error, so the probe line is written in
    // both rows.
    void resizeOnlyForAWindow_data()
    {
        QTest::addColumn<QByteArray>("rootType");
        QTest::addColumn<QString>("resize");
        QTest::newRow("window") << QByteArray("Window") << QString("object");
        QTest::newRow("item") << QByteArray("Item") << QString("undefined");
    }

    void resizeOnlyForAWindow()
    {
        QFETCH(QByteArray, rootType);
        QFETCH(QString, resize);
        m_box->setScene(probeScene(rootType));
        const QString home = m_box->newHome();
        QCOMPARE(runProbe(home).exitCode, 0);
        QCOMPARE(probeValue(probeLine(ClientSandbox::logText(home)), "Resize"), resize);
    }

    // This holds only on a display without a tray, so a tray made by another test must be gone by
    // then; FakeTrayManager gives up its window and connection when it goes out of scope.
    void closingTheLastWindowQuitsWithoutATray()
    {
        // The scene only closes its window and never calls Qt.quit() from the timer, so an end
        // within the limit must come from the program.
        m_box->setScene(probeScene("Window", true));
        const QString home = m_box->newHome();
        const ClientSandbox::Result result = m_box->run(home, {}, home, 20000);
        QVERIFY2(result.finished, "the program kept running without a window and a tray");
        QCOMPARE(result.exitCode, 0);
    }

    void closingTheLastWindowKeepsRunningWithATray()
    {
        // The tray must own the selection before the program starts, and as a local variable it
        // stays until the test returns.
        FakeTrayManager tray(qgetenv("DISPLAY"));
        QVERIFY(tray.isActive());
        // The window closes after 50 ms and the second timer fires at 1500 ms. Its line can be
        // logged only if the program outlived the closing by about 1450 ms; Qt.quit() then ends it
        // with code 0.
        m_box->setScene("import QtQuick 2.15\n"
                        "import QtQuick.Window 2.15\n"
                        "Window {\n"
                        "    id: root; visible: true; width: 200; height: 100\n"
                        "    function lumora() {}\n    function switchUser() {}\n"
                        "    function about() {}\n    function relogin() {}\n"
                        "    function main_quit() { Qt.quit() }\n"
                        "    function trayIconTriggered() {}\n"
                        "    Timer { interval: 50; running: true; onTriggered: root.close() }\n"
                        "    Timer { interval: 1500; running: true\n"
                        "        onTriggered: { console.log(\"still running\"); Qt.quit() } }\n"
                        "}\n");
        const QString home = m_box->newHome();
        const ClientSandbox::Result result = m_box->run(home, {}, home, 20000);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(ClientSandbox::logText(home).contains("still running"));
    }

    // A client started at log-on may be up before the desktop's tray: once the tray is
    // there, closing the window leaves the program running in it.
    void closingTheLastWindowKeepsRunningWithATrayThatCameLater()
    {
        // The close comes at 1500 ms, later than in the test before, to leave time for the tray to
        // appear after "scene up". The line at 3000 ms then shows that the program survived the
        // closing.
        m_box->setScene("import QtQuick 2.15\n"
                        "import QtQuick.Window 2.15\n"
                        "Window {\n"
                        "    id: root; visible: true; width: 200; height: 100\n"
                        "    function lumora() {}\n    function switchUser() {}\n"
                        "    function about() {}\n    function relogin() {}\n"
                        "    function main_quit() { Qt.quit() }\n"
                        "    function trayIconTriggered() {}\n"
                        "    Component.onCompleted: console.log(\"scene up\")\n"
                        "    Timer { interval: 1500; running: true; onTriggered: root.close() }\n"
                        "    Timer { interval: 3000; running: true\n"
                        "        onTriggered: { console.log(\"still running\"); Qt.quit() } }\n"
                        "}\n");
        const QString home = m_box->newHome();
        QProcess process;
        m_box->start(process, home, {}, home);
        QVERIFY(process.waitForStarted(10000));
        // The tray may be made only after this line; an earlier one would already be there at
        // start-up and repeat the previous test.
        QTRY_VERIFY_WITH_TIMEOUT(ClientSandbox::logText(home).contains("scene up"), 15000);
        FakeTrayManager tray(qgetenv("DISPLAY"));
        QVERIFY(tray.isActive());
        // The FakeTrayManager constructor announces itself on the root window, and a docking
        // request shows that the program has noticed the tray. dockRequests() reads new events at
        // each poll, so the count can grow while waiting.
        QTRY_VERIFY_WITH_TIMEOUT(tray.dockRequests() > 0, 10000);
        const ClientSandbox::Result result = ClientSandbox::finish(process, 20000);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(ClientSandbox::logText(home).contains("still running"));
    }

    void acceptsAQmlDebugger()
    {
        // The scene lives for three seconds, so that the test can connect meanwhile, and then
        // quits by itself with code 0.
        m_box->setScene(
            "import QtQuick 2.15\n"
            "Item { Timer { interval: 3000; running: true; onTriggered: Qt.quit() } }\n");
        const quint16 port = TestSupport::freePort();
        QVERIFY(port != 0);
        const QString home = m_box->newHome();
        QProcess process;
        m_box->start(process, home, {QStringLiteral("-qmljsdebugger=port:%1").arg(port)});
        QVERIFY(process.waitForStarted(10000));

        bool connected = false;
        // The debug server opens at some moment after the process has started, so connecting is
        // tried up to 100 times with a new socket each time. An attempt waits at most 200 ms, and
        // a failed one is followed by a pause of 50 ms.
        for (int attempt = 0; attempt < 100 && !connected; ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            connected = socket.waitForConnected(200);
            if (!connected)
                QTest::qWait(50);
        }
        // The process is waited for before the connection is judged, so a failed check does not
        // leave the function while the program still runs.
        const ClientSandbox::Result result = ClientSandbox::finish(process);
        QVERIFY2(connected, "no QML debug server on the given port");
        QCOMPARE(result.exitCode, 0);
    }

    void chineseFolderNamesStayUsable()
    {
        // The name becomes part of the paths of the settings and log files. The test reads the
        // setting from outside and the scene reads it from inside, so a wrongly encoded path on
        // either side would lose the value.
        const QString home = m_box->newHome(QStringLiteral("用户甲"));
        QCOMPARE(runProbe(home).exitCode, 0);
        QCOMPARE(ClientSandbox::setting(home, "def", "autologinMode"), kVersion);
        const QString probe = probeLine(ClientSandbox::logText(home));
        QCOMPARE(probeValue(probe, "autologinMode"), kVersion);
    }

    // First settings can come from a file beside the program or from one in the home's Documents
    // folder. The middle row checks that the file beside the program is used even when Documents
    // is missing.
    void settingsSeededOnce_data()
    {
        QTest::addColumn<bool>("besideProgram");
        QTest::addColumn<bool>("documentsExist");
        QTest::newRow("deployment default") << true << true;
        QTest::newRow("deployment default, no documents folder yet") << true << false;
        QTest::newRow("older location") << false << true;
    }

    void settingsSeededOnce()
    {
        QFETCH(bool, besideProgram);
        QFETCH(bool, documentsExist);
        const QString home = m_box->newHome();
        if (!documentsExist)
            QVERIFY(QDir(home + "/Documents").removeRecursively());
        const QString source =
            besideProgram ? m_box->appDir() + "/setting.ini" : home + "/Documents/setting.ini";
        QVERIFY(TestSupport::writeFile(source, "[login]\ndnsip=http://127.0.0.1:9\n"));
        // Kept for the last check: seeding must copy the source and leave its bytes unchanged.
        const QByteArray seeded = TestSupport::readFile(source);

        const int first = runProbe(home).exitCode;
        QCOMPARE(ClientSandbox::setting(home, "login", "dnsip"), QString("http://127.0.0.1:9"));
        // The stored value now ends in 10 while the source still ends in 9. A second start that
        // copied the source again would bring back the 9, so the final value shows that seeding
        // happens once.
        ClientSandbox::writeSetting(home, "login", "dnsip", "http://127.0.0.1:10");
        const int second = runProbe(home).exitCode;
        const QByteArray sourceAfter = TestSupport::readFile(source);
        // The program's folder is shared by all tests, and a settings file left there would seed
        // their homes too. It is removed before the remaining checks, since a failed check returns
        // at once.
        if (besideProgram)
            QFile::remove(source);
        QCOMPARE(first, 0);
        QCOMPARE(second, 0);
        QCOMPARE(ClientSandbox::setting(home, "login", "dnsip"), QString("http://127.0.0.1:10"));
        QCOMPARE(sourceAfter, seeded);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
