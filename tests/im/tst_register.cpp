#include "im/loginserver.h"
#include "im/register.h"
#include "shell/fileio.h"
#include "tests/support/capturedlog.h"
#include "tests/support/freeport.h"
#include "tests/support/prosodyserver.h"

#include <gloox/gloox.h>

#include <QSignalSpy>
#include <QtTest>

#include <mutex>

namespace {

} // namespace

// Receives the signals of the worker threads queued, on the test's thread.
class Relay : public QObject
{
    Q_OBJECT
signals:
    void finished(int iResult);
    void reason(QString strReason);
};

class TestRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void outcomes_data();
    void outcomes();
    void accountPassword_data();
    void accountPassword();
    void silentServerIsBounded();

private:
    int registerAndWait(const QString &user, const QString &port,
                        const QString &password = QString());

    TestSupport::ProsodyServer m_server;
    Relay m_relay;
};

void TestRegister::initTestCase()
{
    TestSupport::installLogCapture();
    FileIo().initDataFolder();
    QVERIFY2(m_server.start(), qPrintable(m_server.log()));
    m_server.writeClientSettings();
    connect(Register::instance(), &Register::sigRegisterFinished, &m_relay, &Relay::finished,
            Qt::QueuedConnection);
    connect(LoginServer::instance(), &LoginServer::sigGetConReason, &m_relay, &Relay::reason,
            Qt::QueuedConnection);
}

void TestRegister::init()
{
    TestSupport::clearCapturedLog();
}

int TestRegister::registerAndWait(const QString &user, const QString &port, const QString &password)
{
    QSignalSpy finished(&m_relay, &Relay::finished);
    Register::instance()->registerToServer(user, password, QStringLiteral("any.server.name"),
                                           m_server.host(), port, QStringLiteral("1001"));
    if (!finished.wait(40000))
        return -100;
    return finished.at(0).at(0).toInt();
}

void TestRegister::outcomes_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("registerFirst");
    QTest::addColumn<bool>("serverPort");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("logged");
    QTest::newRow("new account") << "admin" << false << true << int(gloox::RegistrationSuccess)
                                 << QString();
    QTest::newRow("existing account") << "taken" << true << true << int(gloox::RegistrationConflict)
                                      << "Register::(账号注册,账号),409.存在用户名\n";
    QTest::newRow("nothing listening")
        << "nobody" << false << false << -1 << "服务器拒绝了连接(套接字级别)";
}

void TestRegister::outcomes()
{
    QFETCH(QString, user);
    QFETCH(bool, registerFirst);
    QFETCH(bool, serverPort);
    QFETCH(int, result);
    QFETCH(QString, logged);
    const QString port =
        serverPort ? m_server.portText() : QString::number(TestSupport::freePort());
    if (registerFirst)
        QCOMPARE(registerAndWait(user, port), int(gloox::RegistrationSuccess));
    init();

    QCOMPARE(registerAndWait(user, port), result);
    const QString log = TestSupport::capturedLog();
    QVERIFY(log.startsWith(QStringLiteral("openfire注册参数 ")));
    if (logged.isEmpty())
        QCOMPARE(log.count(QLatin1Char('\n')), 0);
    else
        QVERIFY2(log.contains(logged), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("123456")));
}

void TestRegister::accountPassword_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("signsInWith");
    // Without a secret of the user's own, the account gets the registration password.
    QTest::newRow("registration password") << "42" << QString() << "654321";
    QTest::newRow("user's own secret") << "43"
                                       << "c0ffee4243"
                                       << "c0ffee4243";
}

void TestRegister::accountPassword()
{
    QFETCH(QString, user);
    QFETCH(QString, given);
    QFETCH(QString, signsInWith);
    FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("registerPassword"),
                          QStringLiteral("654321"));
    QCOMPARE(registerAndWait(user, m_server.portText(), given), int(gloox::RegistrationSuccess));
    LoginServer *login = LoginServer::instance();
    QSignalSpy reasons(&m_relay, &Relay::reason);
    login->loginSeverfunction(user, signsInWith, QString(), m_server.host(), m_server.portText(),
                              QStringLiteral("1001"));
    QVERIFY(reasons.wait(20000));
    QCOMPARE(reasons.at(0).at(0).toString(), QStringLiteral("即时通讯服务连接成功"));
    login->logoutServer();
    QVERIFY(reasons.wait(20000));
    const QString log = TestSupport::capturedLog();
    QVERIFY(!log.contains(QStringLiteral("654321")));
    QVERIFY(given.isEmpty() || !log.contains(given));
    FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("registerPassword"), QString());
}

void TestRegister::silentServerIsBounded()
{
    Register::instance()->setTimeout(1500);
    m_server.freeze();
    QSignalSpy finished(&m_relay, &Relay::finished);
    Register::instance()->registerToServer(QStringLiteral("frozen"), QString(), QString(),
                                           m_server.host(), m_server.portText(),
                                           QStringLiteral("1001"));
    // The call came back while the server cannot have answered.
    QCOMPARE(finished.count(), 0);
    const bool ended = finished.wait(20000);
    m_server.resume();
    Register::instance()->setTimeout(30000);
    QVERIFY(ended);
    QCOMPARE(finished.at(0).at(0).toInt(), -1);
}

QTEST_MAIN(TestRegister)
#include "tst_register.moc"
