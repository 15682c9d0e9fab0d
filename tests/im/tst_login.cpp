/*
 * Drives the program's login service against a local XMPP server and checks sign-in, failure
 * reports, keep-alive, re-login and shutdown. The LoginServer singleton works on its own threads;
 * its signals pass through a Relay into the test's event loop, where signal spies record them. The
 * server, the singleton and the captured log are shared by all tests, so init restores settings
 * and clears the log, and cleanup logs out and waits for the closing report. Most tests start a
 * login, wait for a reason text, then disturb the connection and watch what is reported next. Two
 * tests go without a server: one for the ping counter, one for a connection attempt that is woken
 * while pending.
 */
#include "im/hearteventhandler.h"
#include "im/imsettings.h"
#include "im/loginserver.h"
#include "im/singlechat.h"
#include "im/wakeableconnection.h"
#include "shell/fileio.h"
#include "tests/support/capturedlog.h"
#include "tests/support/prosodyserver.h"

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/event.h>
#include <gloox/message.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace {

// These must equal the texts LoginServer reports, character for character, because waitForReason
// compares whole strings.
const QString kOk = QStringLiteral("即时通讯服务连接成功");
const QString kFailed = QStringLiteral("即时通讯服务连接失败");

// Sends one chat message from a separate account, then leaves.
class OneShotSender : public gloox::ConnectionListener
{
public:
    // The password is fixed, so the node must be an account created with "peerpass", as
    // initTestCase does for 1001pq8. Host and port are handed over by prepareClient, not by the
    // constructor's port argument.
    OneShotSender(const TestSupport::ProsodyServer &server, const QString &node, const QString &to,
                  const QString &body)
        : m_client(gloox::JID((node + "@" + server.domain() + "/peer").toStdString()), "peerpass",
                   -1),
          m_to((to + "@" + server.domain()).toStdString()), m_body(body.toStdString())
    {
        LoginServer::prepareClient(&m_client, server.host(), server.port(), server.domain());
        m_client.registerConnectionListener(this);
    }

    // Runs the whole session on the calling thread: connect(false) returns at once, and each recv
    // call reads what has come in and invokes the callbacks below. It ends when the message is
    // sent, on a connection error or after 20 seconds, and returns true only in the first case.
    bool run()
    {
        if (!m_client.connect(false))
            return false;
        QDeadlineTimer deadline(20000);
        while (!m_sent && !deadline.hasExpired())
            if (m_client.recv(200) != gloox::ConnNoError)
                break;
        m_client.disconnect();
        return m_sent;
    }

    // Called from inside recv once the session is up, hence on the thread of run, so m_sent needs
    // no locking.
    void onConnect() override
    {
        m_client.send(gloox::Message(gloox::Message::Chat, m_to, m_body));
        m_sent = true;
    }
    void onDisconnect(gloox::ConnectionError) override {}
    // Returning false makes gloox drop the connection, so a certificate that does not verify ends
    // with run returning false.
    bool onTLSConnect(const gloox::CertInfo &info) override { return info.status == gloox::CertOk; }

private:
    gloox::Client m_client;
    gloox::JID m_to;
    std::string m_body;
    bool m_sent = false;
};

} // namespace

// Receives the signals of the worker threads queued, on the test's thread, so that the spies
// on it are only ever touched there.
class Relay : public QObject
{
    Q_OBJECT
signals:
    void reason(QString strReason);
    // The time is text in the form yyyy-MM-dd HH:mm:ss, and the id is the number after pq in the
    // node: 27 for 1001pq27.
    void loginTime(QString strTime, int iUserId);
    // The second value is the number of pings still unanswered; reloginAfterFrozenServer expects
    // it to reach 4.
    void heartbeat(int iHeartBeatCount, int iloseHeartBeat);
    void relogin();
    // For a one-to-one message gid holds the sender's user id, for example 8 when 1001pq8 writes.
    void message(QString strMsg, int gid);
};

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pingAnswers_data();
    void pingAnswers();
    void emptyAddressDoesNothing();
    void startExePassesOneArgument();
    void loginJidAndSignals();
    void failures_data();
    void failures();
    void plainTextServer_data();
    void plainTextServer();
    void postRunsOnReceiveThread();
    void secondLoginReplacesFirst();
    void reloginAfterFrozenServer();
    void reloginAfterServerRestart();
    void logoutEndsKeepAlive();
    void connectSurvivesWakeUps();
    // Stays last: Qt Test runs slots in the order of declaration, and this one shuts the shared
    // service down.
    void quitRightAfterRelogin();

private:
    bool waitForReason(QSignalSpy &spy, const QString &reason, int timeout = 20000);
    void login(const QString &user = QStringLiteral("27"),
               const QString &password = QStringLiteral("secret"));

    TestSupport::ProsodyServer m_server;
    // The shared singleton, not owned here; cleanupTestCase shuts it down but does not delete it.
    LoginServer *m_login = nullptr;
    Relay m_relay;
};

void TestLogin::initTestCase()
{
    TestSupport::installLogCapture();
    FileIo().initDataFolder();
    QVERIFY2(m_server.start(), qPrintable(m_server.log()));
    QVERIFY(m_server.createAccount(QStringLiteral("1001pq27"), QStringLiteral("secret")));
    // The sending account for OneShotSender, whose built-in password has to match this one.
    QVERIFY(m_server.createAccount(QStringLiteral("1001pq8"), QStringLiteral("peerpass")));
    m_login = LoginServer::instance();
    // Long enough that a busy machine answers four pings in time, short enough for the test.
    m_login->setHeartbeatPeriod(500);
    // With queued connections a signal reaches the relay only while this thread's event loop runs.
    // Spy counts therefore change during qWait, spy.wait or the QTRY macros, not between two plain
    // statements.
    const auto queued = Qt::QueuedConnection;
    connect(m_login, &LoginServer::sigGetConReason, &m_relay, &Relay::reason, queued);
    connect(m_login, &LoginServer::sigGetLoginTime, &m_relay, &Relay::loginTime, queued);
    connect(m_login, &LoginServer::sigGetHeartBeatCount, &m_relay, &Relay::heartbeat, queued);
    connect(m_login, &LoginServer::sigAddReconnectionNum, &m_relay, &Relay::relogin, queued);
    connect(SingleChat::instance(), &SingleChat::getSingleMsg, &m_relay, &Relay::message, queued);
}

void TestLogin::cleanupTestCase()
{
    // As the program does before it ends: every thread joined, every client deleted.
    m_login->shutdown();
    m_server.stop();
}

// Runs before each test and each data row. It undoes the plain-text setting of an earlier row and
// starts the server again in case a test failed while it was stopped. Start must also succeed on a
// running server, since the first call follows initTestCase directly.
void TestLogin::init()
{
    m_server.writeClientSettings();
    FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("allowPlainText"), QString());
    QVERIFY2(m_server.start(), qPrintable(m_server.log()));
    // Cleared last, so that a test finds only its own lines in the log.
    TestSupport::clearCapturedLog();
}

void TestLogin::cleanup()
{
    // The spy has to exist before the logout, or the closing report could be missed.
    QSignalSpy reasons(&m_relay, &Relay::reason);
    // Read before logging out, because afterwards the client is gone. Without a client no report
    // comes, and waiting for one would cost the full 5 seconds.
    const bool online = m_login->getPLoginClient() != nullptr;
    m_login->logoutServer();
    // Taking the failure report here keeps it out of the next test, where it would look like a
    // failed login. The result is ignored, since a test may already have consumed the report.
    if (online)
        waitForReason(reasons, kFailed, 5000);
}

bool TestLogin::waitForReason(QSignalSpy &spy, const QString &reason, int timeout)
{
    // Consumes the reasons up to and including the first one that matches.
    QDeadlineTimer deadline(timeout);
    for (;;) {
        // Entries that do not match are dropped, so successive calls also check the order: waiting
        // for kFailed and then kOk passes only if a success follows a failure. What comes after
        // the match stays in the spy.
        while (!spy.isEmpty())
            if (spy.takeFirst().at(0).toString() == reason)
                return true;
        // Tested after the spy is emptied, so a report that came in during the last wait still
        // counts.
        if (deadline.hasExpired())
            return false;
        spy.wait(100);
    }
}

// Only starts the login; the outcome arrives later as a reason signal. With the defaults it signs
// in as 1001pq27. The made-up server name does not end up in the JID: loginJidAndSignals expects
// the domain lumora.localhost.
void TestLogin::login(const QString &user, const QString &password)
{
    m_login->loginSeverfunction(user, password, QStringLiteral("any.server.name"), m_server.host(),
                                m_server.portText(), QStringLiteral("1001"));
}

void TestLogin::pingAnswers_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("after");
    QTest::newRow("pong") << 2 << int(gloox::Event::PingPong) << 1;
    // The count stops at zero, so a stray pong cannot make it negative and hide a later missing
    // answer.
    QTest::newRow("pong with none pending") << 0 << int(gloox::Event::PingPong) << 0;
    // An error reply leaves the count at 2, so a server that answers pings with errors still moves
    // towards the re-login threshold.
    QTest::newRow("error counts as no answer") << 2 << int(gloox::Event::PingError) << 2;
    // A ping sent by the server is no answer to ours and leaves the count alone.
    QTest::newRow("ping from the server") << 1 << int(gloox::Event::PingPing) << 1;
}

void TestLogin::pingAnswers()
{
    QFETCH(int, pending);
    QFETCH(int, event);
    QFETCH(int, after);
    HeartEventHandler handler;
    for (int i = 0; i < pending; ++i)
        handler.addPending();
    handler.handleEvent(gloox::Event(gloox::Event::EventType(event)));
    QCOMPARE(handler.pendingPings(), after);
}

// The empty argument is the address, the fourth one. The call must stop before a client exists:
// post refuses work, and neither a reason nor a log line appears.
void TestLogin::emptyAddressDoesNothing()
{
    QSignalSpy reasons(&m_relay, &Relay::reason);
    m_login->loginSeverfunction(QStringLiteral("27"), QStringLiteral("secret"), QString(),
                                QString(), m_server.portText(), QStringLiteral("1001"));
    QVERIFY(!m_login->getPLoginClient());
    QVERIFY(!m_login->post([](gloox::Client *) {}));
    // Gives a wrongly sent signal time to arrive, since a queued one would not be counted yet.
    QTest::qWait(200);
    QCOMPARE(reasons.count(), 0);
    QCOMPARE(TestSupport::capturedLog(), QString());
}

void TestLogin::startExePassesOneArgument()
{
    // The space matters: if the argument were split, touch would create "two" and "words.txt", and
    // the expected path would not appear.
    const QString path = QDir::temp().filePath(QStringLiteral("two words.txt"));
    m_login->startExe(QStringLiteral("/usr/bin/touch"), path);
    QTRY_VERIFY(QFileInfo::exists(path));
}

void TestLogin::loginJidAndSignals()
{
    QSignalSpy reasons(&m_relay, &Relay::reason);
    QSignalSpy times(&m_relay, &Relay::loginTime);
    login();
    QVERIFY2(waitForReason(reasons, kOk), qPrintable(TestSupport::capturedLog()));
    // The time follows the reason from the receive thread: it may be queued a moment later.
    QTRY_COMPARE(times.count(), 1);
    QCOMPARE(times.at(0).at(1).toInt(), 27);
    QVERIFY(QDateTime::fromString(times.at(0).at(0).toString(), "yyyy-MM-dd HH:mm:ss").isValid());

    // Read after the login, because this number also forms the resource of the JID: 8 digits
    // behind "PC".
    const QString number =
        FileIo().readIniFile(QStringLiteral("IMLogin"), QStringLiteral("IMLoginNumber"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}$")).match(number).hasMatch());

    // The JID is read on the receive thread, where posted work runs, and handed back through the
    // promise. The wait before get makes a task that never runs fail after 10 seconds instead of
    // hanging the test.
    std::promise<std::string> full;
    QVERIFY(
        m_login->post([&full](gloox::Client *client) { full.set_value(client->jid().full()); }));
    std::future<std::string> answer = full.get_future();
    QCOMPARE(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    QCOMPARE(QString::fromStdString(answer.get()), "1001pq27@lumora.localhost/PC" + number);

    QVERIFY(TestSupport::capturedLog().contains(QStringLiteral("登录参数")));
    QVERIFY(!TestSupport::capturedLog().contains(QStringLiteral("secret")));
    // The local server offers stream management, and the client takes it.
    QTRY_VERIFY(TestSupport::capturedLog().contains(QStringLiteral("客户端即将请求流管理")));
    QVERIFY(!TestSupport::capturedLog().contains(QStringLiteral("尝试启用流管理失败")));
}

void TestLogin::failures_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("trustLocalCa");
    QTest::addColumn<QString>("logged");
    QTest::newRow("wrong password")
        << "wrong" << true << "身份验证失败\n用户名/密码错误或帐户不存在";
    // The password is right here; what fails is the TLS check, because init's local CA file is
    // replaced by the system bundle.
    QTest::newRow("untrusted certificate")
        << "secret" << false << "无法验证服务器的证书或TLS握手没有成功完成";
}

void TestLogin::failures()
{
    QFETCH(QString, password);
    QFETCH(bool, trustLocalCa);
    QFETCH(QString, logged);
    if (!trustLocalCa)
        FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("caFile"),
                              QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    QSignalSpy reasons(&m_relay, &Relay::reason);
    login(QStringLiteral("27"), password);
    QVERIFY(waitForReason(reasons, kFailed));
    // The reason signal and the log line come separately, so the text is waited for.
    QTRY_VERIFY2(TestSupport::capturedLog().contains(logged),
                 qPrintable(TestSupport::capturedLog()));
    QVERIFY(!TestSupport::capturedLog().contains(kOk));
    // Whichever password the row used must not show up in the log.
    QVERIFY(!TestSupport::capturedLog().contains(password == "wrong" ? password
                                                                     : QStringLiteral("secret")));
}

void TestLogin::plainTextServer_data()
{
    QTest::addColumn<QString>("allowPlainText");
    QTest::addColumn<bool>("credentialsSent");
    QTest::newRow("default") << QString() << false;
    QTest::newRow("allowed by setting") << "true" << true;
}

// A server that offers no STARTTLS gets no credentials unless the setting allows it.
void TestLogin::plainTextServer()
{
    QFETCH(QString, allowPlainText);
    QFETCH(bool, credentialsSent);
    FileIo().writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("allowPlainText"),
                          allowPlainText);
    // A minimal server living on the test's thread: it accepts and answers only while the event
    // loop runs. It offers PLAIN without STARTTLS and never replies to a login.
    QTcpServer fake;
    QVERIFY(fake.listen(QHostAddress::LocalHost));
    QByteArray received;
    QTcpSocket *peer = nullptr;
    connect(&fake, &QTcpServer::newConnection, this, [&]() {
        peer = fake.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, this, [&]() {
            const QByteArray data = peer->readAll();
            // Replies once, to the first stream header. The data is appended after this check;
            // appending it before would make the condition false at once and the client would get
            // no answer.
            if (!received.contains("<stream:stream") && data.contains("<stream:stream"))
                peer->write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                            "xmlns:stream='http://etherx.jabber.org/streams' id='s1' "
                            "from='lumora.localhost' version='1.0'><stream:features>"
                            "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                            "<mechanism>PLAIN</mechanism></mechanisms></stream:features>");
            received += data;
        });
    });
    QSignalSpy reasons(&m_relay, &Relay::reason);
    m_login->loginSeverfunction(QStringLiteral("27"), QStringLiteral("secret"), QString(),
                                QStringLiteral("127.0.0.1"), QString::number(fake.serverPort()),
                                QStringLiteral("1001"));
    // Seeing <auth is enough in the allowed case, as this server cannot complete a login. In the
    // default case the refusal must be reported and logged first, so that the check for a missing
    // <auth is made after the client has decided.
    if (credentialsSent) {
        QTRY_VERIFY(received.contains("<auth"));
    } else {
        QVERIFY(waitForReason(reasons, kFailed));
        QTRY_VERIFY(TestSupport::capturedLog().contains(QStringLiteral("服务器没有提供TLS")));
        QVERIFY(!received.contains("<auth"));
    }
    // Logs out while the fake server and the locals captured by its lambdas still exist.
    m_login->logoutServer();
}

void TestLogin::postRunsOnReceiveThread()
{
    QSignalSpy reasons(&m_relay, &Relay::reason);
    login();
    QVERIFY(waitForReason(reasons, kOk));
    // Atomic because the receive thread writes it while this thread polls it.
    std::atomic<QThread *> ranOn{nullptr};
    QVERIFY(m_login->post([&ranOn](gloox::Client *) { ranOn = QThread::currentThread(); }));
    QTRY_VERIFY(ranOn.load() != nullptr);
    QVERIFY(ranOn.load() != QThread::currentThread());
}

void TestLogin::secondLoginReplacesFirst()
{
    QSignalSpy reasons(&m_relay, &Relay::reason);
    login();
    QVERIFY(waitForReason(reasons, kOk));
    // Kept for comparison only; the second login ends this client, so the pointer must not be
    // followed afterwards.
    gloox::Client *first = m_login->getPLoginClient();
    login();
    // The old client goes down before the new one is up, so the last word is success.
    QVERIFY(waitForReason(reasons, kFailed));
    QVERIFY(waitForReason(reasons, kOk));
    QVERIFY(m_login->getPLoginClient() != first);
    // XMPP servers report a conflict when a second session takes the same full JID. Its absence
    // shows that the old session was closed before the new one signed in.
    QVERIFY(!TestSupport::capturedLog().contains(QStringLiteral("conflict")));
}

void TestLogin::reloginAfterFrozenServer()
{
    QSignalSpy reasons(&m_relay, &Relay::reason);
    QSignalSpy relogins(&m_relay, &Relay::relogin);
    QSignalSpy counts(&m_relay, &Relay::heartbeat);
    QSignalSpy messages(&m_relay, &Relay::message);
    login();
    QVERIFY(waitForReason(reasons, kOk));

    // The frozen server answers no pings. At 500 ms a period, four missed answers take about 2
    // seconds, well within the 10 allowed below.
    m_server.freeze();
    QTRY_VERIFY_WITH_TIMEOUT(relogins.count() >= 1, 10000);
    // Stays frozen for another second, so that the re-login itself meets a server that does not
    // answer.
    QTest::qWait(m_login->heartbeatPeriod() * 2);
    m_server.resume();
    const QString body = QStringLiteral("{\"type\":\"text\",\"data\":\"while away\"}");
    OneShotSender sender(m_server, QStringLiteral("1001pq8"), QStringLiteral("1001pq27"), body);
    // The message is sent around the time the client comes back, whether or not it is online yet.
    // Either way it must arrive exactly once.
    QVERIFY2(sender.run(), qPrintable(TestSupport::capturedLog()));

    // The first success was consumed above, so this one belongs to the re-login.
    QVERIFY2(waitForReason(reasons, kOk), qPrintable(TestSupport::capturedLog()));
    QTRY_VERIFY_WITH_TIMEOUT(messages.count() == 1, 20000);
    QVERIFY(messages.at(0).at(0).toString().contains(QStringLiteral("while away")));
    QCOMPARE(messages.at(0).at(1).toInt(), 8);

    // The first re-login came after four unanswered pings.
    bool sawFour = false;
    for (const auto &args : counts)
        sawFour = sawFour || args.at(1).toInt() >= 4;
    QVERIFY(sawFour);
    // Keep-alive goes on with the new client.
    const int before = counts.count();
    QTRY_VERIFY(counts.count() > before + 2);
    // Six quiet periods, 3 seconds: another reason would mean the new client was dropped as well,
    // and a second message would be a duplicate.
    QTest::qWait(m_login->heartbeatPeriod() * 6);
    QCOMPARE(reasons.count(), 0);
    QCOMPARE(messages.count(), 1);
}

void TestLogin::reloginAfterServerRestart()
{
    QSignalSpy reasons(&m_relay, &Relay::reason);
    QSignalSpy relogins(&m_relay, &Relay::relogin);
    login();
    QVERIFY(waitForReason(reasons, kOk));

    m_server.stop();
    // Stopping the server closes the connection, so the failure is reported without waiting for
    // missed pings.
    QVERIFY(waitForReason(reasons, kFailed));
    // Unreachable: it keeps trying once a period.
    QTRY_VERIFY_WITH_TIMEOUT(relogins.count() >= 3, 10000);
    // Login is not called again: the client must find the restarted server at the address and port
    // it was first given.
    QVERIFY(m_server.start());
    QSignalSpy messages(&m_relay, &Relay::message);
    const QString body = QStringLiteral("{\"type\":\"text\",\"data\":\"after restart\"}");
    OneShotSender sender(m_server, QStringLiteral("1001pq8"), QStringLiteral("1001pq27"), body);
    QVERIFY(sender.run());
    QVERIFY2(waitForReason(reasons, kOk), qPrintable(TestSupport::capturedLog()));
    QTRY_VERIFY_WITH_TIMEOUT(messages.count() == 1, 20000);
    QVERIFY(messages.at(0).at(0).toString().contains(QStringLiteral("after restart")));
    // Four periods, 2 seconds, in which a repeated delivery would show.
    QTest::qWait(m_login->heartbeatPeriod() * 4);
    QCOMPARE(messages.count(), 1);
}

void TestLogin::logoutEndsKeepAlive()
{
    QSignalSpy reasons(&m_relay, &Relay::reason);
    QSignalSpy relogins(&m_relay, &Relay::relogin);
    // Logging out without a client has to be harmless, and post goes on refusing work.
    m_login->logoutServer();
    QCOMPARE(reasons.count(), 0);
    QVERIFY(!m_login->post([](gloox::Client *) {}));

    login();
    QVERIFY(waitForReason(reasons, kOk));
    m_login->logoutServer();
    QVERIFY(waitForReason(reasons, kFailed));
    // After a lost connection a re-login is tried once a period, so a keep-alive that outlived the
    // logout would show within these three.
    QTest::qWait(m_login->heartbeatPeriod() * 3);
    QCOMPARE(relogins.count(), 0);
    QVERIFY(!m_login->getPLoginClient());
}

// Work posted while the TCP connection is still being made wakes the connection; the
// connection goes on being made.
void TestLogin::connectSurvivesWakeUps()
{
    // A listener whose queue is full leaves the next connection pending until room is made.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // With a backlog of 0 Linux still completes one connection. The filler takes that place, and
    // the next handshake is left unanswered.
    QCOMPARE(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    // The port was left at 0 for the system to choose, so it is known only after getsockname.
    const quint16 port = ntohs(address.sin_port);
    QTcpSocket filler;
    filler.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(filler.waitForConnected(2000));

    WakeableConnection connection(nullptr, "127.0.0.1", port);
    connection.setConnectTimeout(10000);
    // connect blocks until it succeeds or times out, so it runs on a second thread and leaves this
    // one free to call wake.
    auto result = std::async(std::launch::async, [&connection]() { return connection.connect(); });
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(50);
        connection.wake();
    }
    // After five wake-ups in about 250 ms the attempt must still be running. A result here would
    // mean that a wake-up had been taken for an error or for a finished connection.
    QCOMPARE(result.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // Room in the queue: the retried handshake gets through.
    const int accepted = ::accept(listener, nullptr, nullptr);
    // The system repeats an unanswered handshake after growing pauses, hence the long wait. It
    // stays below the 10 second connect timeout.
    QVERIFY(result.wait_for(std::chrono::seconds(8)) == std::future_status::ready);
    QCOMPARE(int(result.get()), int(gloox::ConnNoError));
    connection.disconnect();
    ::close(accepted);
    ::close(listener);
}

// Quitting right after a re-login ends every thread and client before the program ends.
void TestLogin::quitRightAfterRelogin()
{
    QSignalSpy reasons(&m_relay, &Relay::reason);
    login();
    QVERIFY(waitForReason(reasons, kOk));
    // Shutdown follows at once, so it meets a client that may still be connecting.
    m_login->reloginSever();
    QElapsedTimer clock;
    clock.start();
    m_login->shutdown();
    // Shutdown returns after the threads are joined, so a thread stuck in a connection attempt
    // would show as lost time here.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!m_login->getPLoginClient());
    QVERIFY(!m_login->post([](gloox::Client *) {}));
    // SingleChat holds a client pointer of its own, which must be cleared too, or it would point
    // to a deleted client.
    QVERIFY(!SingleChat::instance()->getPClient());
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
