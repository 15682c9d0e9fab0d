#include "lumora_version.h"
#include "oaclient/transferstall.h"
#include "shell/fileio.h"
#include "shell/translator.h"
#include "tests/support/freeport.h"
#include "tests/support/oaserver.h"
#include "tests/support/rawhttpserver.h"
#include "tests/support/testfiles.h"
#include "updater/packagedownload.h"
#include "updater/packageinstaller.h"
#include "updater/updatejob.h"
#include "updater/updaterules.h"
#include "updater/updatewindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// While this variable is set, the named script does the installing. The tests of the pkexec way
// must unset it first, because init() sets it for each test.
const char kInstallCommand[] = "LUMORA_UPDATE_INSTALL_COMMAND";

// Puts the shell line before the body and adds the owner's execute right to the rights the file
// already has. False means the file could not be written or changed.
bool makeScript(const QString &path, const QByteArray &body)
{
    if (!TestSupport::writeFile(path, "#!/bin/sh\n" + body))
        return false;
    QFile file(path);
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

// The updater's road against the OA test server: packages built here with dpkg-deb, served
// by the server, checked and handed to a stand-in for the installing step.
class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void road_data();
    void road();
    void cancelDuringDownload();
    void hostileServers_data();
    void hostileServers();
    void installStep_data();
    void installStep();
    void englishTexts();
    void clientInside_data();
    void clientInside();
    void manualCommand_data();
    void manualCommand();
    void program();

private:
    // A package as the client's are built: for this machine, with the client program inside.
    // architecture "all" or withClient false make the ones that must be refused.
    QString buildPackage(const QString &name, const QString &version,
                         const QString &architecture = QString(), bool withClient = true);
    QString serve(const QString &file, const QString &name);
    QString packagePath(const QString &kind) const;
    QString url(const QString &kind) const;
    QByteArray served(const QString &kind) const;
    bool installCalled() const { return QFile::exists(m_work.filePath("record/argument")); }
    bool clientStarted() const { return QFile::exists(m_work.filePath("record/client")); }

    QTemporaryDir m_work;
    TestSupport::OaServer m_oa;
    // Both maps are keyed by the kind of package: m_files holds the path on the server, m_paths
    // the file on disk. The "offered" package is only in m_paths, as the server gets it by an
    // argument.
    QMap<QString, QString> m_files;
    QMap<QString, QString> m_paths;
    QString m_installScript;
    QString m_clientScript;
};

QString TestUpdater::buildPackage(const QString &name, const QString &version,
                                  const QString &architecture, bool withClient)
{
    QString arch = architecture;
    if (arch.isEmpty()) {
        QProcess dpkg;
        dpkg.start("dpkg", {"--print-architecture"});
        if (!dpkg.waitForFinished(10000))
            return QString();
        arch = QString::fromUtf8(dpkg.readAllStandardOutput()).trimmed();
    }
    const QString base = name + "_" + version + "_" + arch + (withClient ? "" : "_empty");
    const QString tree = m_work.filePath("trees/" + base);
    const QByteArray control = "Package: " + name.toUtf8() + "\nVersion: " + version.toUtf8() +
                               "\nArchitecture: " + arch.toUtf8() +
                               "\nMaintainer: Lumora <dev@lumora.localhost>\n"
                               "Description: a package of the updater's test\n";
    if (!TestSupport::writeFile(tree + "/DEBIAN/control", control) ||
        !TestSupport::writeFile(tree + "/usr/share/doc/" + name + "/note.txt",
                                "version " + version.toUtf8() + "\n"))
        return QString();
    if (withClient && !makeScript(tree + UpdateRules::packagedClientPath(), "exit 0\n"))
        return QString();
    const QString file = m_work.filePath(base + ".deb");
    QProcess build;
    build.start("dpkg-deb", {"--root-owner-group", "-Zgzip", "--build", tree, file});
    if (!build.waitForFinished(30000) || build.exitCode() != 0)
        return QString();
    return file;
}

QString TestUpdater::serve(const QString &file, const QString &name)
{
    // The server hands out what lies in files/<token>/ of its data folder.
    const QString token = QStringLiteral("updaterTestToken") + QString::number(m_paths.size()) +
                          QStringLiteral("xxxxxxxx");
    const QString target = m_oa.dataDir() + "/files/" + token + "/" + name;
    if (!TestSupport::writeFile(target, TestSupport::readFile(file)))
        return QString();
    // Only the path is returned, without a host. url() completes it for the test server, and
    // road_data() also puts it behind wrong hosts, ports and schemes.
    return "/download/" + token + "/" + name;
}

QString TestUpdater::packagePath(const QString &kind) const
{
    return m_paths.value(kind);
}

QString TestUpdater::url(const QString &kind) const
{
    return m_oa.url(m_files.value(kind));
}

QByteArray TestUpdater::served(const QString &kind) const
{
    return TestSupport::readFile(m_paths.value(kind));
}

void TestUpdater::initTestCase()
{
    QVERIFY(m_work.isValid());
    const QString newer = buildPackage("lumora", "2099.1.1");
    const QString offered = buildPackage("lumora", "2099.2.1");
    QVERIFY(!newer.isEmpty() && !offered.isEmpty());
    m_paths["newer"] = newer;
    m_paths["older"] = buildPackage("lumora", "2019.1.1");
    m_paths["same"] = buildPackage("lumora", LUMORA_VERSION);
    m_paths["foreign"] = buildPackage("otherpkg", "2099.1.1");
    m_paths["all"] = buildPackage("lumora", "2099.1.1", "all");
    m_paths["other architecture"] = buildPackage("lumora", "2099.1.1", "s390x");
    m_paths["no client"] = buildPackage("lumora", "2099.1.1", QString(), false);
    m_paths["offered"] = offered;
    m_paths["broken"] = m_work.filePath("broken.deb");
    QVERIFY(TestSupport::writeFile(m_paths["broken"], QByteArray(40000, 'x')));
    for (const QString &path : qAsConst(m_paths))
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));

    m_oa.setExtraArguments({"--offer-package", offered});
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
    for (const char *kind : {"newer", "older", "same", "foreign", "broken", "all",
                             "other architecture", "no client"}) {
        m_files[kind] = serve(m_paths[kind], QFileInfo(m_paths[kind]).fileName());
        QVERIFY(!m_files[kind].isEmpty());
    }

    FileIo io;
    io.writeIniFile("login", "dnsip", m_oa.baseUrl());

    const QString record = m_work.filePath("record");
    m_installScript = m_work.filePath("install.sh");
    QVERIFY(makeScript(m_installScript, "cp \"$1\" '" + record.toUtf8() +
                                            "/installed.deb' && printf '%s' \"$1\" > '" +
                                            record.toUtf8() + "/argument'\n"));
    m_clientScript = m_work.filePath("app/lumora_kvt");
    QVERIFY(makeScript(m_clientScript, "touch '" + record.toUtf8() + "/client'\n"));
}

void TestUpdater::init()
{
    // A marker left by an earlier test would make installCalled() or clientStarted() true too
    // soon. The folder is made again at once, as the scripts write into it but do not create it.
    QDir(m_work.filePath("record")).removeRecursively();
    QVERIFY(QDir().mkpath(m_work.filePath("record")));
    qputenv(kInstallCommand, m_installScript.toUtf8());
}

void TestUpdater::cleanup()
{
    // Both settings hold for the whole process, and cleanup() runs after failed tests too, so
    // nothing leaks into the next test.
    qunsetenv(kInstallCommand);
    PackageInstaller::setPkexecPath(QString());
}

void TestUpdater::road_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("said");

    const QString base = m_oa.baseUrl();
    const QString newer = m_files.value("newer");
    const QString other = "http://127.0.0.1:" + QString::number(TestSupport::freePort());
    const qint64 any = 512LL * 1024 * 1024;
    const QString version = LUMORA_VERSION;

    QTest::newRow("newer") << url("newer") << any << int(UpdateJob::NoFailure) << "";
    const QJsonObject offer =
        QJsonDocument::fromJson(m_oa.get("/oa/client/version")).object().value("object").toObject();
    QTest::newRow("offered by the server")
        << offer.value("pcfilePath").toString() << any << int(UpdateJob::NoFailure) << "";
    QTest::newRow("redirect within the server")
        << base + "/test/redirect?to=" + QUrl::toPercentEncoding(newer) << any
        << int(UpdateJob::NoFailure) << "";
    QTest::newRow("older") << url("older") << any << int(UpdateJob::NotNewer)
                           << "2019.1.1 不比已安装的版本 " + version;
    QTest::newRow("same version") << url("same") << any << int(UpdateJob::NotNewer) << version;
    QTest::newRow("foreign package")
        << url("foreign") << any << int(UpdateJob::Foreign) << "otherpkg";
    QTest::newRow("architecture all")
        << url("all") << any << int(UpdateJob::WrongArchitecture) << "为 all 构建";
    QTest::newRow("other architecture")
        << url("other architecture") << any << int(UpdateJob::WrongArchitecture) << "s390x";
    QTest::newRow("no client inside")
        << url("no client") << any << int(UpdateJob::NoClient) << UpdateRules::packagedClientPath();
    QTest::newRow("not a package")
        << url("broken") << any << int(UpdateJob::NotAPackage) << "不是有效的安装包";
    QTest::newRow("cut short") << base + "/test/blob/600000/lumora.deb?cut=300000" << any
                               << int(UpdateJob::Incomplete) << "没有下载完整";
    QTest::newRow("http error") << base + "/test/blob/100/lumora.deb?status=404" << any
                                << int(UpdateJob::HttpError) << "404";
    QTest::newRow("too large") << base + "/test/blob/300000/lumora.deb" << qint64(100000)
                               << int(UpdateJob::TooLarge) << "MB";
    QTest::newRow("other host") << "http://localhost:" + QString::number(m_oa.port()) + newer << any
                                << int(UpdateJob::OtherOrigin) << "localhost";
    QTest::newRow("other port") << other + newer << any << int(UpdateJob::OtherOrigin) << other;
    QTest::newRow("other scheme") << "https://127.0.0.1:" + QString::number(m_oa.port()) + newer
                                  << any << int(UpdateJob::OtherOrigin) << "https://";
    QTest::newRow("redirect elsewhere")
        << base + "/test/redirect?to=" +
               QUrl::toPercentEncoding("http://localhost:" + QString::number(m_oa.port()) + newer)
        << any << int(UpdateJob::Redirected) << "localhost";
    QTest::newRow("not an address")
        << "lumora_2099.1.1_all.deb" << any << int(UpdateJob::BadAddress) << "无效";
}

void TestUpdater::road()
{
    QFETCH(QString, address);
    QFETCH(qint64, maxBytes);
    QFETCH(int, failure);
    QFETCH(QString, said);

    UpdateJob job(address, LUMORA_VERSION);
    job.setMaxBytes(maxBytes);
    UpdateWindow window(&job);
    // Set before the job starts, because the window launches this program when it ends.
    window.setClientProgram(m_clientScript);
    QSignalSpy ended(&window, &UpdateWindow::ended);
    QSignalSpy progress(&job, &UpdateJob::progress);
    job.start();
    const QString folder = job.folderPath();
    QTRY_VERIFY_WITH_TIMEOUT(job.isEnded(), 30000);

    if (failure == UpdateJob::NoFailure) {
        QCOMPARE(job.state(), UpdateJob::Installed);
        QVERIFY(installCalled());
        const QString argument =
            QString::fromUtf8(TestSupport::readFile(m_work.filePath("record/argument")));
        // The slash keeps a sibling folder from matching: /tmp/up-a1 is also the beginning of
        // /tmp/up-a1b/x.deb, but /tmp/up-a1/ is not.
        QVERIFY2(argument.startsWith(folder + "/"), qPrintable(argument));
        // The two successful packages differ in version, so the version in the address tells which
        // bytes to expect. The redirect row carries the newer one.
        const QString kind = address.contains("2099.2.1") ? "offered" : "newer";
        QCOMPARE(TestSupport::readFile(m_work.filePath("record/installed.deb")), served(kind));
        QVERIFY(!job.offeredVersion().isEmpty());
        QVERIFY(!progress.isEmpty());
        // The last progress report must count the whole file, byte for byte.
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(served(kind).size()));
        // The new client is started by itself, and the package goes with the folder.
        QCOMPARE(ended.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(clientStarted(), 10000);
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    QCOMPARE(job.state(), UpdateJob::Failed);
    QCOMPARE(int(job.failure()), failure);
    QVERIFY2(job.message().contains(said), qPrintable(job.message()));
    QCOMPARE(window.statusText(), job.message());
    QVERIFY(!installCalled());
    // An address may be refused before a download folder exists, which leaves the path empty. If
    // there was a folder, it must be gone.
    QVERIFY(folder.isEmpty() || !QFileInfo::exists(folder));
    // The window waits to be read; closing it starts the unchanged client again.
    QCOMPARE(ended.count(), 0);
    QVERIFY(!clientStarted());
    QPushButton *close = window.findChild<QPushButton *>();
    QVERIFY(close && close->isEnabled());
    QCOMPARE(close->accessibleName(), QStringLiteral("关闭"));
    close->click();
    QCOMPARE(ended.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clientStarted(), 10000);
    QVERIFY(!installCalled());
}

void TestUpdater::cancelDuringDownload()
{
    // The first 64 KiB come at once, the rest waits for the gate: a download under way.
    UpdateJob job(m_oa.url("/oa/pages/download/lumora.deb?size=3000000&gate=cancel"),
                  LUMORA_VERSION);
    UpdateWindow window(&job);
    window.setClientProgram(m_clientScript);
    QSignalSpy ended(&window, &UpdateWindow::ended);
    QSignalSpy progress(&job, &UpdateJob::progress);
    job.start();
    const QString folder = job.folderPath();
    // A progress report proves that bytes have arrived, while the gate holds back the rest of the
    // 3000000, so the cancel surely falls into the download.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 20000);
    QCOMPARE(job.state(), UpdateJob::Downloading);
    QVERIFY(QFileInfo::exists(job.packagePath()));

    QPushButton *cancel = window.findChild<QPushButton *>();
    QVERIFY(cancel && cancel->isEnabled());
    QCOMPARE(cancel->accessibleName(), QStringLiteral("取消升级"));
    cancel->click();
    // The gate is opened before the checks, because a failing check leaves the test at once and
    // the server would go on holding the request.
    m_oa.release("cancel");
    QCOMPARE(job.state(), UpdateJob::Cancelled);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(ended.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clientStarted(), 10000);
    QVERIFY(!installCalled());
}

void TestUpdater::hostileServers_data()
{
    QTest::addColumn<int>("pace");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("result");
    using TestSupport::RawHttpServer;
    const QByteArray package = RawHttpServer::plain("HTTP/1.1 200 OK", QByteArray(5000, 'p'));
    QByteArray flood = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 1000 * 1000; ++i)
        flood += "X-Flood: 1\r\n";
    // pace 0: at once, then held; 1: a byte at a time; 2: again and again.
    QTest::newRow("head of a million lines") << 0 << flood + "\r\n"
                                             << int(PackageDownload::NetworkError);
    QTest::newRow("silent") << 0 << QByteArray() << int(PackageDownload::NetworkError);
    QTest::newRow("trickle") << 1 << package << int(PackageDownload::NetworkError);
    QTest::newRow("endless 100 Continue")
        << 2 << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << int(PackageDownload::NetworkError);
    QTest::newRow("server error") << 0 << RawHttpServer::plain("HTTP/1.1 500 Oops", "x")
                                  << int(PackageDownload::HttpError);
}

void TestUpdater::hostileServers()
{
    using TestSupport::RawHttpServer;
    QFETCH(int, pace);
    QFETCH(QByteArray, raw);
    QFETCH(int, result);
    RawHttpServer server;
    QVERIFY(server.listen());
    if (pace == 1)
        server.trickle("/p.deb", raw, 200);
    else if (pace == 2)
        server.repeat("/p.deb", raw, 200);
    else
        server.answer("/p.deb", raw, RawHttpServer::Ending::Hold);
    // Each byte comes well within the window, the rate over it stays far below the minimum.
    const int window = TransferStall::timeoutMs();
    TransferStall::setTimeoutMs(1500);
    qRegisterMetaType<PackageDownload::Result>();
    PackageDownload download;
    download.setServerAddress(server.url(QString()));
    QSignalSpy finished(&download, &PackageDownload::finished);
    const QString file = m_work.filePath("hostile.deb");
    download.start(QUrl(server.url("/p.deb")), file);
    const bool ended = finished.wait(20000);
    TransferStall::setTimeoutMs(window);
    QVERIFY(ended);
    QCOMPARE(int(finished.first().at(0).value<PackageDownload::Result>()), result);
    QVERIFY(!QFileInfo::exists(file));
}

void TestUpdater::installStep_data()
{
    QTest::addColumn<QByteArray>("pkexec");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("said");

    QTest::newRow("installed") << QByteArray("exit 0") << int(UpdateJob::NoFailure) << "";
    QTest::newRow("no pkexec") << QByteArray() << int(UpdateJob::NoPkexec) << "pkexec";
    // What pkexec of polkit 122 writes and ends with in each case.
    QTest::newRow("dismissed")
        << QByteArray("echo 'Error executing command as another user: Request dismissed' >&2\n"
                      "exit 126")
        << int(UpdateJob::Dismissed) << "没有取得管理员权限";
    QTest::newRow("refused")
        << QByteArray("echo 'Error executing command as another user: Not authorized' >&2\n"
                      "echo >&2; echo 'This incident has been reported.' >&2\nexit 127")
        << int(UpdateJob::NotAuthorized) << "权限被拒绝";
    QTest::newRow("no agent")
        << QByteArray("echo 'Error creating textual authentication agent: Error opening current "
                      "controlling terminal for the process (`/dev/tty'\\''): No such device or "
                      "address (g-io-error-quark, 1)' >&2\nexit 127")
        << int(UpdateJob::NoAgent) << "身份验证程序";
    QTest::newRow("pkexec fails otherwise")
        << QByteArray("echo 'Error checking for authorization org.freedesktop.policykit.exec: "
                      "no polkitd' >&2\nexit 127")
        << int(UpdateJob::PkexecFailed) << "Error checking for authorization";
    QTest::newRow("apt-get fails")
        << QByteArray("exit 100") << int(UpdateJob::InstallFailed) << "退出码 100";
}

void TestUpdater::installStep()
{
    QFETCH(QByteArray, pkexec);
    QFETCH(int, failure);
    QFETCH(QString, said);

    qunsetenv(kInstallCommand);
    const QString stand = m_work.filePath("pkexec");
    QFile::remove(stand);
    const QString seen = m_work.filePath("record/pkexec-arguments");
    if (!pkexec.isEmpty())
        QVERIFY(makeScript(stand, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                      seen.toUtf8() + "'\n" + pkexec + "\n"));
    PackageInstaller::setPkexecPath(stand);

    UpdateJob job(url("newer"), LUMORA_VERSION);
    job.start();
    const QString package = job.packagePath();
    QTRY_VERIFY_WITH_TIMEOUT(job.isEnded(), 30000);
    if (!pkexec.isEmpty()) {
        QCOMPARE(QString::fromUtf8(TestSupport::readFile(seen)).split('\n', Qt::SkipEmptyParts),
                 QStringList({"/usr/bin/apt-get", "install", "-y", package}));
    }
    if (failure == UpdateJob::NoFailure) {
        QCOMPARE(job.state(), UpdateJob::Installed);
        return;
    }
    QCOMPARE(int(job.failure()), failure);
    QVERIFY2(job.message().contains(said), qPrintable(job.message()));
    // Each cause has its own words: none of the others' is said.
    const QMap<int, QString> words{{UpdateJob::Dismissed, "没有取得管理员权限"},
                                   {UpdateJob::NotAuthorized, "权限被拒绝"},
                                   {UpdateJob::NoAgent, "身份验证程序"},
                                   {UpdateJob::PkexecFailed, "未能取得管理员权限"}};
    for (auto it = words.cbegin(); it != words.cend(); ++it)
        QCOMPARE(job.message().contains(it.value()), it.key() == failure);
    // The package stays for installing it by hand, and the window says how.
    QVERIFY2(job.message().contains(UpdateRules::manualInstallCommand(package)),
             qPrintable(job.message()));
    QCOMPARE(TestSupport::readFile(package), served("newer"));
    QVERIFY(QDir(job.folderPath()).removeRecursively());
}

void TestUpdater::englishTexts()
{
    // The English catalogue carries the updater's texts, the ones of several lines too.
    qunsetenv(kInstallCommand);
    // Nothing lies at this path, so the job fails with the message of several lines that holds the
    // command for installing by hand.
    PackageInstaller::setPkexecPath(m_work.filePath("no-pkexec-here"));
    QCoreApplication::installTranslator(Translator::instance());
    // English is loaded before the job and the window are made, so that the texts they set early
    // are translated as well.
    Translator::instance()->load("en");
    UpdateJob job(url("newer"), LUMORA_VERSION);
    UpdateWindow window(&job);
    job.start();
    QTRY_VERIFY_WITH_TIMEOUT(job.isEnded(), 30000);
    const QString message = job.message();
    const QString folder = job.folderPath();
    const QString title = window.windowTitle();
    // The texts are already copied, and Chinese is restored before the first comparison: a failing
    // one returns at once, and the later tests would then run in English.
    Translator::instance()->load("zh");
    QCoreApplication::removeTranslator(Translator::instance());
    QDir(folder).removeRecursively();
    QCOMPARE(title, QStringLiteral("Lumora update"));
    QVERIFY2(message.startsWith("pkexec is not installed") &&
                 message.contains("\nsudo apt-get install /"),
             qPrintable(message));
}

void TestUpdater::clientInside_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<bool>("holds");
    const QByteArray dirs = "drwxr-xr-x root/root         0 2019-12-30 00:00 ./\n"
                            "drwxr-xr-x root/root         0 2019-12-30 00:00 ./usr/lib/lumora/\n";
    QTest::newRow("the program") << dirs + "-rwxr-xr-x root/root   4096 2019-12-30 00:00 "
                                           "./usr/lib/lumora/lumora_kvt\n"
                                 << true;
    QTest::newRow("empty package") << dirs << false;
    QTest::newRow("not executable") << dirs + "-rw-r--r-- root/root   4096 2019-12-30 00:00 "
                                              "./usr/lib/lumora/lumora_kvt\n"
                                    << false;
    QTest::newRow("a folder of that name")
        << dirs + "drwxr-xr-x root/root 0 2019-12-30 00:00 ./usr/lib/lumora/lumora_kvt/\n"
        << false;
    QTest::newRow("a symbolic link")
        << dirs + "lrwxrwxrwx root/root 0 2019-12-30 00:00 ./usr/lib/lumora/lumora_kvt -> /bin/sh\n"
        << false;
    QTest::newRow("elsewhere")
        << QByteArray("-rwxr-xr-x root/root 4096 2019-12-30 00:00 ./usr/bin/lumora_kvt\n"
                      "-rwxr-xr-x root/root 4096 2019-12-30 00:00 "
                      "./opt/usr/lib/lumora/lumora_kvt\n")
        << false;
}

void TestUpdater::clientInside()
{
    QFETCH(QByteArray, listing);
    QFETCH(bool, holds);
    QCOMPARE(UpdateRules::holdsProgram(listing, UpdateRules::packagedClientPath()), holds);
}

void TestUpdater::manualCommand_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("command");
    QTest::newRow("plain") << "/tmp/lumoraup-a1B2c3/lumora-update.deb"
                           << "sudo apt-get install /tmp/lumoraup-a1B2c3/lumora-update.deb";
    // apt-get takes a bare name for a package of its sources. The leading ./ makes it a file.
    QTest::newRow("relative") << "lumora.deb"
                              << "sudo apt-get install ./lumora.deb";
    // A single quote cannot stand inside single quotes, so it's becomes it'\''s: close, an escaped
    // quote, open again. The C++ literal doubles the backslash.
    QTest::newRow("blank and quote") << "/tmp/my dir/it's.deb"
                                     << "sudo apt-get install '/tmp/my dir/it'\\''s.deb'";
    // Within single quotes the shell neither runs $(reboot) nor ends the command at the semicolon.
    QTest::newRow("shell words") << "/tmp/$(reboot);x.deb"
                                 << "sudo apt-get install '/tmp/$(reboot);x.deb'";
}

void TestUpdater::manualCommand()
{
    QFETCH(QString, path);
    QFETCH(QString, command);
    QCOMPARE(UpdateRules::manualInstallCommand(path), command);
}

void TestUpdater::program()
{
    // The real program beside a stand-in client: it installs through the replaced step,
    // starts the client and ends by itself.
    const QString app = QFileInfo(m_clientScript).absolutePath();
    // QFile::copy() does not overwrite, so a copy from an earlier run of this test has to go
    // first.
    QFile::remove(app + "/lumoraup");
    QVERIFY(QFile::copy(LUMORA_BIN_DIR "/lumoraup", app + "/lumoraup"));

    QProcess updater;
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child process inherits the environment, and with it the install script that init() has
    // set.
    updater.start(app + "/lumoraup", {url("newer")});
    QVERIFY(updater.waitForFinished(60000));
    // The exit code means something only after a normal exit, so this is checked first.
    QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
    QCOMPARE(updater.exitCode(), 0);
    QCOMPARE(TestSupport::readFile(m_work.filePath("record/installed.deb")), served("newer"));
    // The client is a process of its own and may write its marker after the updater has ended.
    QTRY_VERIFY_WITH_TIMEOUT(clientStarted(), 10000);

    QProcess bare;
    // Without an address there is nothing to install, and the program must end by itself with code
    // 2.
    bare.start(app + "/lumoraup", QStringList());
    QVERIFY(bare.waitForFinished(30000));
    QCOMPARE(bare.exitCode(), 2);
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
