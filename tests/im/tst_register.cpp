/*
 * Tests account registration through Register, against a real Prosody server and against servers
 * that are absent, silent or without TLS. A case starts a registration, waits for its result code
 * on the Relay and then looks for the reason in the captured log. Register and LoginServer are
 * shared by all cases, so a timeout or setting that one case changes has to be put back before the
 * next. Accounts stay on the server too, which is why each row uses a user name of its own.
 */
#include "im/loginserver.h"
#include "im/register.h"
#include "shell/fileio.h"
#include "tests/support/capturedlog.h"
#include "tests/support/freeport.h"
#include "tests/support/prosodyserver.h"

#include <gloox/gloox.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace {

// A server that takes connections and never says a word: its socket listens but nobody
// accepts, so the system completes the handshake and the client waits for ever.
class SilentServer
{
public:
    // The port is left at 0, so the system picks a free one at bind, and getsockname reads it
    // back. The steps depend on this order: before bind there is no port to ask for.
    SilentServer()
    {
        // SOCK_CLOEXEC keeps child processes from inheriting the socket, which would hold the port
        // open after close.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 8);
        // In and out: it tells getsockname the size of the buffer and receives the size of the
        // address.
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    // Closing ends the connections still waiting in the backlog, so the object has to outlive the
    // registration it is meant to stall.
    ~SilentServer() { ::close(m_fd); }
    QString port() const { return QString::number(m_port); }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace

// Receives the signals of the worker threads queued, on the test's thread.
class Relay : public QObject
{
    Q_OBJECT
signals:
    // Carries a gloox registration result, or -1 when the attempt ended without an answer from the
    // server.
    void finished(int iResult);
    void reason(QString strReason);
};

class TestRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void outcomes_data();
    void outcomes();
    void accountPassword_data();
    void accountPassword();
    void silentServerIsBounded();
    void refusalsSayWhy_data();
    void refusalsSayWhy();

private:
    int registerAndWait(const QString &user, const QString &port,
                        const QString &password = QString());

    TestSupport::ProsodyServer m_server;
    Relay m_relay;
};

// The log capture comes first so that it covers the setup, and the client's settings are written
// once the server is running.
void TestRegister::initTestCase()
{
    TestSupport::installLogCapture();
    FileIo().initDataFolder();
    QVERIFY2(m_server.start(), qPrintable(m_server.log()));
    m_server.writeClientSettings();
    // The queued connection carries a signal from a worker thread to the thread of m_relay. The
    // spies watch the relay and so record on the thread that also reads them.
    connect(Register::instance(), &Register::sigRegisterFinished, &m_relay, &Relay::finished,
            Qt::QueuedConnection);
    connect(LoginServer::instance(), &LoginServer::sigGetConReason, &m_relay, &Relay::reason,
            Qt::QueuedConnection);
}

void TestRegister::cleanupTestCase()
{
    Register::instance()->shutdown();
    LoginServer::instance()->shutdown();
}

// Qt Test calls this before every data row. outcomes also calls it by hand between its two
// registrations.
void TestRegister::init()
{
    TestSupport::clearCapturedLog();
}

// Returns the result code, or -100 when no signal came within 40 s. That value is neither -1 nor a
// gloox result, so a hang is not mistaken for a refusal. The wait is longer than the 30 s timeout
// the tests restore, so Register's own limit runs out first.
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
    // A free port with no listener makes the system refuse the connection, so the result is -1 and
    // not a code from the server.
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
    // Drops what the first registration logged. The checks below are about the second one and
    // expect the log to begin with its parameters.
    init();

    QCOMPARE(registerAndWait(user, port), result);
    const QString log = TestSupport::capturedLog();
    QVERIFY(log.startsWith(QStringLiteral("openfire注册参数 ")));
    // A row without an expected reason wants the parameter entry to stand alone, so the log may
    // not hold a line break.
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
    // Written in both rows: the first shows that it is used when no secret is given, the second
    // that a given secret wins over it. The proof is the sign-in afterwards, which works only with
    // the password the account really has.
    FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("registerPassword"),
                          QStringLiteral("654321"));
    QCOMPARE(registerAndWait(user, m_server.portText(), given), int(gloox::RegistrationSuccess));
    LoginServer *login = LoginServer::instance();
    QSignalSpy reasons(&m_relay, &Relay::reason);
    login->loginSeverfunction(user, signsInWith, QString(), m_server.host(), m_server.portText(),
                              QStringLiteral("1001"));
    QVERIFY(reasons.wait(20000));
    QCOMPARE(reasons.at(0).at(0).toString(), QStringLiteral("即时通讯服务连接成功"));
    // The sign-out is reported through the same signal. Waiting for it keeps that report from
    // turning up in the next case.
    login->logoutServer();
    QVERIFY(reasons.wait(20000));
    const QString log = TestSupport::capturedLog();
    QVERIFY(!log.contains(QStringLiteral("654321")));
    // Every string contains the empty one, so the row without a secret has to be excused from this
    // check.
    QVERIFY(given.isEmpty() || !log.contains(given));
    FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("registerPassword"), QString());
}

// The server of the test used to be frozen with SIGSTOP for this; a server that is silent by
// construction gives the same answer every time.
void TestRegister::silentServerIsBounded()
{
    SilentServer silent;
    Register::instance()->setTimeout(1500);
    QSignalSpy finished(&m_relay, &Relay::finished);
    QElapsedTimer clock;
    clock.start();
    Register::instance()->registerToServer(QStringLiteral("frozen"), QString(), QString(),
                                           m_server.host(), silent.port(), QStringLiteral("1001"));
    // The call came back while the server cannot have answered.
    QCOMPARE(finished.count(), 0);
    const bool ended = finished.wait(20000);
    // Put back before the checks, because a failing QVERIFY leaves the function and the short
    // limit would stay for later tests.
    Register::instance()->setTimeout(30000);
    QVERIFY(ended);
    QCOMPARE(finished.at(0).at(0).toInt(), -1);
    // The limit is 1500 ms; 100 ms are allowed for timer inaccuracy. An earlier end would mean
    // that something other than the limit stopped the attempt.
    QVERIFY(clock.elapsed() >= 1400);
    QVERIFY(TestSupport::capturedLog().contains(QStringLiteral("服务器在规定时间内没有完成注册")));
}

void TestRegister::refusalsSayWhy_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("logged");
    QTest::newRow("certificate that does not verify")
        << "untrusted"
        << "无法验证服务器的证书或TLS握手没有成功完成";
    QTest::newRow("server without TLS") << "plain"
                                        << "服务器没有提供TLS";
    QTest::newRow("no answer in time") << "silent"
                                       << "服务器在规定时间内没有完成注册";
}

// A registration that is refused before it gets an answer writes the reason to the log.
void TestRegister::refusalsSayWhy()
{
    QFETCH(QString, server);
    QFETCH(QString, logged);
    QString port = m_server.portText();
    // Both helper servers exist in every row, but only the row that needs one directs the client
    // to it.
    SilentServer silent;
    QTcpServer plain;
    if (server == QLatin1String("untrusted")) {
        // The client now checks against the system's certificate bundle instead of the test
        // server's own file, so the same running server fails verification.
        FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("caFile"),
                              QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    } else if (server == QLatin1String("silent")) {
        port = silent.port();
        Register::instance()->setTimeout(1000);
    } else {
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        // Answers just enough XMPP to open a stream: its features offer registration but no
        // STARTTLS. The replies are sent from this thread, which works because registerAndWait
        // runs the event loop while it waits.
        connect(&plain, &QTcpServer::newConnection, this, [&plain]() {
            QTcpSocket *peer = plain.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [peer]() {
                if (peer->readAll().contains("<stream:stream"))
                    peer->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                "xmlns:stream='http://etherx.jabber.org/streams' id='s1' "
                                "from='lumora.localhost' version='1.0'><stream:features>"
                                "<register xmlns='http://jabber.org/features/iq-register'/>"
                                "</stream:features>");
            });
        });
        port = QString::number(plain.serverPort());
    }
    const int result = registerAndWait(QStringLiteral("refused"), port);
    // Brings back the certificate setting replaced by the "untrusted" row, and the next line the
    // timeout shortened by "silent". Both come before the checks, which leave the function when
    // they fail.
    m_server.writeClientSettings();
    Register::instance()->setTimeout(30000);
    QCOMPARE(result, -1);
    QVERIFY2(TestSupport::capturedLog().contains(logged), qPrintable(TestSupport::capturedLog()));
}

QTEST_MAIN(TestRegister)
#include "tst_register.moc"
