#include "platform/iehost.h"
#include "shell/fileio.h"
#include "shell/gb2312.h"
#include "tests/support/openedurls.h"
#include "web/webieplatform.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Its answers come from version and registry, which a test sets before building the platform; the
// calls it receives are kept for comparison.
class FakeIeHost : public IeHost
{
public:
    // Left empty, it stands for a machine without the engine.
    QString version;
    bool registry = true;
    QList<int> emulationCodes;
    QList<QPair<QByteArray, QByteArray>> loads;
    // A list and not a single flag, so that a repeated or missing call shows as well as a wrong
    // value.
    QList<bool> silentCalls;
    int quits = 0;

    QString engineFileVersion() override { return version; }
    bool hasRegistry() override { return registry; }
    EmulationWrite writeBrowserEmulation(const QString &exeName, int code, long *) override
    {
        // Values written for other executable names are accepted but not kept, so a test can
        // expect exactly one code.
        if (exeName == QLatin1String("lumora_kvt.exe"))
            emulationCodes << code;
        return EmulationWrite::Written;
    }
    void Ieloadurl(const QByteArray &url, const QByteArray &title) override
    {
        loads << qMakePair(url, title);
    }
    void IemSetSilentMode(bool silent) override { silentCalls << silent; }
    void Appquit() override { ++quits; }
};

} // namespace

class TestWebIePlatform : public QObject
{
    Q_OBJECT
private:
    // Owned by this class: made in init(), deleted in cleanup(). IeHost gets only the pointer.
    FakeIeHost *m_host = nullptr;
    // Stands in for the default browser.
    TestSupport::OpenedUrls m_browser{{"http", "https", "file"}};
    FileIo m_io;

    // The word "<missing>" removes the key, so rows can tell an absent setting from an empty one.
    void setIeSetting(const QString &key, const QString &value)
    {
        if (value == QLatin1String("<missing>")) {
            // The local object writes its change out when it is destroyed at the end of the block,
            // before the platform reads the file.
            QSettings settings(FileIo::settingsFilePath(), QSettings::IniFormat);
            settings.remove(QStringLiteral("Iemodeconfig/") + key);
        } else {
            m_io.writeIniFile(QStringLiteral("Iemodeconfig"), key, value);
        }
    }

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(FileIo::dataFolder())); }

    void init()
    {
        QFile::remove(FileIo::settingsFilePath());
        m_host = new FakeIeHost;
        IeHost::setInstance(m_host);
        m_browser.urls.clear();
    }

    void cleanup()
    {
        // Taken out of IeHost before it is deleted, so that no dangling pointer remains there.
        IeHost::setInstance(nullptr);
        delete m_host;
        m_host = nullptr;
    }

    void emulationCode_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("code");
        // Only 8 to 11 map to their number times 1000; 7 and the 0 for no engine both fall back to
        // 11000.
        QTest::newRow("7") << 7 << 11000;
        QTest::newRow("8") << 8 << 8000;
        QTest::newRow("9") << 9 << 9000;
        QTest::newRow("10") << 10 << 10000;
        QTest::newRow("11") << 11 << 11000;
        QTest::newRow("none") << 0 << 11000;
    }

    void emulationCode()
    {
        QFETCH(int, version);
        QFETCH(int, code);
        QCOMPARE(WebIEPlatform::emulationCode(version), code);
    }

    void startupSettings_data()
    {
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<QString>("openwebmode");
        QTest::addColumn<QString>("ieSilentMode");
        QTest::addColumn<QString>("majorVersion");
        QTest::addColumn<int>("emulation");
        QTest::addColumn<QString>("realMode");
        QTest::addColumn<bool>("silent");

        // In these rows the real mode is "true" only for version 10 or 11, and only if openwebmode
        // is not "false". Version 8 with the setting missing therefore gives "false", although its
        // emulation code is 8000.
        QTest::newRow("8 allowed") << "8.00.7600.16385"
                                   << "<missing>"
                                   << "true"
                                   << "8" << 8000 << "false" << true;
        // Silent mode needs the exact lower-case word, so "True" leaves it off.
        QTest::newRow("9 allowed") << "9.00.8112.16421"
                                   << "true"
                                   << "True"
                                   << "9" << 9000 << "false" << false;
        QTest::newRow("11, openwebmode missing") << "11.00.9600.16428"
                                                 << "<missing>"
                                                 << "<missing>"
                                                 << "11" << 11000 << "true" << false;
        QTest::newRow("11, forbidden") << "11.00.9600.16428"
                                       << "false"
                                       << "<missing>"
                                       << "11" << 11000 << "false" << false;
        // Case counts here too: "False" does not forbid anything, and the real mode stays "true".
        QTest::newRow("11, forbidden needs the exact word") << "11.00.9600.16428"
                                                            << "False"
                                                            << "true"
                                                            << "11" << 11000 << "true" << true;
        // An empty openwebmode is not "false", so version 10 still gets the real mode.
        QTest::newRow("10") << "10.0"
                            << ""
                            << "TRUE"
                            << "10" << 10000 << "true" << false;
        // The major version is the text before the first dot, even if it is no number. It then
        // counts like a missing engine: code 11000 and real mode "false".
        QTest::newRow("not a number") << "eleven.0"
                                      << "<missing>"
                                      << "<missing>"
                                      << "eleven" << 11000 << "false" << false;
        QTest::newRow("no engine") << ""
                                   << "<missing>"
                                   << "<missing>"
                                   << "" << 11000 << "false" << false;
    }

    void startupSettings()
    {
        QFETCH(QString, fileVersion);
        QFETCH(QString, openwebmode);
        QFETCH(QString, ieSilentMode);
        QFETCH(QString, majorVersion);
        QFETCH(int, emulation);
        QFETCH(QString, realMode);
        QFETCH(bool, silent);

        // Version and settings are put in place before the platform exists, so it does not matter
        // when it reads them.
        m_host->version = fileVersion;
        setIeSetting(QStringLiteral("openwebmode"), openwebmode);
        setIeSetting(QStringLiteral("ieSilentMode"), ieSilentMode);

        WebIEPlatform platform;
        QCOMPARE(platform._GetIeVersion(), majorVersion);
        platform.applyStartupSettings();
        QCOMPARE(m_host->emulationCodes, QList<int>{emulation});
        // The decision is saved as text for newWindowRouting() to depend on, and must agree with
        // the platform's own flag below.
        QCOMPARE(m_io.readIniFile("Iemodeconfig", "openwebrealmode"), realMode);
        QCOMPARE(platform.openIeMode(), realMode == QLatin1String("true"));
        QCOMPARE(platform.silentMode(), silent);
        // The host is told exactly once, even when silent mode is off.
        QCOMPARE(m_host->silentCalls, QList<bool>{silent});
    }

    void noRegistryNoEmulationValue()
    {
        m_host->registry = false;
        m_host->version = QStringLiteral("11.0");
        WebIEPlatform platform;
        platform.applyStartupSettings();
        // Without a registry neither the start-up path nor a direct call may write a value.
        platform.WriteRegeditIeVersion(11000);
        QVERIFY(m_host->emulationCodes.isEmpty());
    }

    void newWindowRouting_data()
    {
        QTest::addColumn<QString>("realMode");
        QTest::addColumn<bool>("throughHost");
        QTest::newRow("true") << "true" << true;
        // Only the exact word "false" sends a window to the default browser; a missing key or
        // another spelling goes through the host.
        QTest::newRow("missing") << "<missing>" << true;
        QTest::newRow("other word") << "False" << true;
        QTest::newRow("false") << "false" << false;
    }

    void newWindowRouting()
    {
        QFETCH(QString, realMode);
        QFETCH(bool, throughHost);
        setIeSetting(QStringLiteral("openwebrealmode"), realMode);
        const QString url = QStringLiteral("http://127.0.0.1:9/oa/审批?id=1");
        const QString title = QStringLiteral("审批单");

        WebIEPlatform platform;
        platform._vNewWindows_IE(url, title);
        if (throughHost) {
            QCOMPARE(m_host->loads.size(), 1);
            QCOMPARE(m_host->loads.first().first, Gb2312::fromUnicode(url));
            QCOMPARE(m_host->loads.first().second, QByteArray("\xc9\xf3\xc5\xfa\xb5\xa5"));
            QVERIFY(m_browser.urls.isEmpty());
        } else {
            QVERIFY(m_host->loads.isEmpty());
            QCOMPARE(m_browser.urls.size(), 1);
            QCOMPARE(TestSupport::OpenedUrls::handedOverAddress(m_browser.urls.first()), url);
        }
    }

    void quitAndSilentGoToTheHost()
    {
        WebIEPlatform platform;
        platform._vNewWindows_IE_quit();
        platform.setIeSilentMode(true);
        platform.setopenIemode(false);
        QCOMPARE(m_host->quits, 1);
        // A single entry: setopenIemode() changes the platform's own flag and tells the host
        // nothing about silence.
        QCOMPARE(m_host->silentCalls, QList<bool>{true});
        QVERIFY(!platform.openIeMode());
    }

    void desktopHostOnThisPlatform()
    {
        IeHost::setInstance(nullptr);
        IeHost *host = IeHost::instance();
        QVERIFY(host->engineFileVersion().isEmpty());
        QVERIFY(!host->hasRegistry());

        WebIEPlatform platform;
        QVERIFY(platform._GetIeVersion().isEmpty());
        platform.applyStartupSettings();
        QCOMPARE(m_io.readIniFile("Iemodeconfig", "openwebrealmode"), QString("false"));

        host->Ieloadurl(Gb2312::fromUnicode(QStringLiteral("http://127.0.0.1:9/页面")),
                        Gb2312::fromUnicode(QStringLiteral("标题")));
        QCOMPARE(m_browser.urls.size(), 1);
        QCOMPARE(TestSupport::OpenedUrls::handedOverAddress(m_browser.urls.first()),
                 QStringLiteral("http://127.0.0.1:9/页面"));
        host->IemSetSilentMode(true);
        host->Appquit();
    }
};

QTEST_MAIN(TestWebIePlatform)
#include "tst_webieplatform.moc"
