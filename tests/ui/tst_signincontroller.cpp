/*
 * Drives the sign-in controller end to end against a local OA web server and a local XMPP server,
 * and checks the plain sign-in rules with tables. The servers are started once and shared by the
 * whole run, so init() puts back the settings, the request list and the log before each test, and
 * cleanup() takes the test accounts out of the shared-memory register. Tests go through the
 * signIn() and signOut() helpers, which turn the controller's signals into a yes or no. Outcomes
 * are then read from the controller, its session, the paths the OA server recorded and the
 * captured log.
 */
#include "im/imsettings.h"
#include "im/loginserver.h"
#include "oaclient/requestpolicy.h"
#include "shell/fileio.h"
#include "tests/support/capturedlog.h"
#include "tests/support/freeport.h"
#include "tests/support/plantedsegment.h"
#include "tests/support/rawhttpserver.h"
#include "tests/support/testfiles.h"
#include "tests/ui/signinstack.h"
#include "ui/session.h"
#include "ui/signincontroller.h"
#include "ui/signinrules.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <gloox/gloox.h>

#include <memory>

namespace {

// First argument of readIniFile() and writeIniFile(): the web sign-in keys such as dnsip and
// lastAccount are read and written under the first name, the chat server keys serverPort and
// caFile under the second.
const QString kLogin = QStringLiteral("login");
const QString kIm = QStringLiteral("IMLogin");

// Asks the shared-memory register directly instead of the controller, so a test sees what another
// program on this computer would see.
bool registered(const QString &account)
{
    return FileIo().findstrusersharememory(account);
}

// The paths of the OA requests since the last clear, in order.
QStringList requestPaths(TestSupport::OaServer &oa)
{
    QStringList paths;
    // A request without a path adds an empty string, so the list has one entry for each request
    // and an empty list means that nothing reached the server.
    for (const QJsonValue &request : oa.requests())
        paths << request.toObject().value(QStringLiteral("path")).toString();
    return paths;
}

// Reads the settings file as raw text, so a check covers every section and key at once, also ones
// the test does not know by name. A file that cannot be opened gives an empty string.
QString settingsText()
{
    QFile file(FileIo::settingsFilePath());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around each data
// row and not just around each function. A slot ending in _data fills the table for the slot of
// the same name and is not run as a test itself.
class TestSignInController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void serverAddress_data();
    void serverAddress();
    void readAnswer_data();
    void readAnswer();

    void goodRoad();
    void xmppFailureText_data();
    void xmppFailureText();
    void failures_data();
    void failures();
    void brokenWebAnswers_data();
    void brokenWebAnswers();
    void secondSignInOfTheSameUser();
    void registerThatCannotTellRefuses_data();
    void registerThatCannotTellRefuses();
    void reloginAndSwitchUser();
    void connectionStateFollowsTheServer();
    void noKeyring();
    void networkSettings();

private:
    // Signs in and waits for the outcome; true when signed in.
    bool signIn(SignInController &controller, const QString &account,
                const QString &password = QStringLiteral("demo123"), bool remember = false);
    bool signOut(SignInController &controller);

    // Lives as long as the test object. A test that stops one of these servers has to start it
    // again, because init() rewrites the settings but starts nothing.
    SignInStack m_stack;
};

void TestSignInController::initTestCase()
{
    // Log capture goes in before the servers start, so what is logged during the start is caught
    // too. If the check after it fails, Qt Test skips all the test functions, since none can run
    // without the servers.
    TestSupport::installLogCapture();
    QVERIFY2(m_stack.start(), qPrintable(m_stack.errorText()));
}

void TestSignInController::init()
{
    // Tests overwrite dnsip, serverPort and caFile. Without this rewrite the port of a server that
    // one failure row used would still be set when the next row signs in.
    m_stack.writeSettings();
    m_stack.oa.clearRequests();
    TestSupport::clearCapturedLog();
}

void TestSignInController::cleanup()
{
    // A check that fails ends its test function at once, perhaps with the account still
    // registered. The next sign-in of that account would then be refused as already signed in, so
    // the register is emptied of all three accounts whether or not they are in it. An account
    // added to the tests belongs in this list.
    for (const char *user : {"zhangsan", "lisi", "wangwu"})
        FileIo().exequitsharememory(QString::fromLatin1(user));
}

bool TestSignInController::signIn(SignInController &controller, const QString &account,
                                  const QString &password, bool remember)
{
    // Both spies are in place before signIn() is called, because the controller may report a
    // failure from inside the call. A spy made afterwards would miss it and the wait would run to
    // its full 40 seconds.
    QSignalSpy done(&controller, &SignInController::signedIn);
    QSignalSpy failed(&controller, &SignInController::signInFailed);
    controller.signIn(account, password, remember, false);
    const bool ended =
        QTest::qWaitFor([&]() { return !done.isEmpty() || !failed.isEmpty(); }, 40000);
    // False stands for a reported failure and for a timeout alike. Tests that expect a failure
    // therefore also look at the state, the status text or the number of signInFailed signals.
    return ended && !done.isEmpty();
}

bool TestSignInController::signOut(SignInController &controller)
{
    // No event loop runs between the call and the check, so signedOut has to be emitted from
    // inside signOut(). The logout request to the web server may come later, which is why tests
    // wait for that one separately.
    QSignalSpy out(&controller, &SignInController::signedOut);
    controller.signOut();
    return !out.isEmpty();
}

void TestSignInController::serverAddress_data()
{
    // The network column picks the address when dnsip is empty: "0" takes the inner one, "1" the
    // outer one, and an empty value falls back to the test address. A dnsip that is set wins over
    // all three.
    QTest::addColumn<QString>("dnsip");
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("address");
    QTest::newRow("dnsip wins") << "http://10.1.2.3:8080/"
                                << "0"
                                << "http://10.1.2.3:8080";
    QTest::newRow("inner") << ""
                           << "0"
                           << "http://inner:80";
    QTest::newRow("outer") << ""
                           << "1"
                           << "http://outer";
    QTest::newRow("test when missing") << ""
                                       << ""
                                       << "https://test";
    QTest::newRow("bare host") << "10.9.9.9:8080"
                               << "1"
                               << "http://10.9.9.9:8080";
}

void TestSignInController::serverAddress()
{
    QFETCH(QString, dnsip);
    QFETCH(QString, network);
    QFETCH(QString, address);
    QCOMPARE(SignInRules::serverAddress(dnsip, network, QStringLiteral("http://inner:80"),
                                        QStringLiteral("outer"), QStringLiteral("https://test/")),
             address);
}

void TestSignInController::readAnswer_data()
{
    // Four outcomes are told apart. An empty body counts as unreachable, a false flag with a
    // message as refused, and anything that is not JSON or lacks a needed part of a good answer as
    // unreadable.
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("secret");
    using A = SignInRules::Answer;
    // The two raw literals are joined into one JSON body; the split is only for line length.
    QTest::newRow("good") << R"({"flag":true,"sessionId":"S","object":{"userId":"1"},)"
                             R"("imPassword":"k"})"
                          << int(A::SignedIn) << "k";
    // The user id may be a JSON number as well as text, and a good answer without imPassword is
    // still a sign-in, just with an empty secret.
    QTest::newRow("numeric id, no secret")
        << R"({"flag":true,"sessionId":"S","object":{"userId":7}})" << int(A::SignedIn) << "";
    QTest::newRow("refused") << R"({"flag":false,"msg":"用户名或密码错误"})" << int(A::Refused)
                             << "";
    QTest::newRow("empty") << "" << int(A::Unreachable) << "";
    QTest::newRow("error page") << "<html>502</html>" << int(A::Unreadable) << "";
    QTest::newRow("no session id")
        << R"({"flag":true,"object":{"userId":"1"}})" << int(A::Unreadable) << "";
    QTest::newRow("no user") << R"({"flag":true,"sessionId":"S"})" << int(A::Unreadable) << "";
    // Every other part of this answer is good, so the row fails only because flag is the text
    // "true" and not a JSON boolean.
    QTest::newRow("flag as text") << R"({"flag":"true","sessionId":"S","object":{"userId":"1"}})"
                                  << int(A::Unreadable) << "";
}

void TestSignInController::readAnswer()
{
    QFETCH(QString, body);
    QFETCH(int, outcome);
    QFETCH(QString, secret);
    const SignInRules::Answer answer = SignInRules::readAnswer(body);
    // The outcome travels through the table as an int, matching the column type, so the enum needs
    // no metatype registration.
    QCOMPARE(int(answer.outcome), outcome);
    // Checked for the failing rows too: an answer that is no sign-in must leave the secret empty.
    QCOMPARE(answer.imPassword, secret);
}

void TestSignInController::goodRoad()
{
    SignInController controller;
    QSignalSpy states(&controller, &SignInController::stateChanged);
    QVERIFY2(signIn(controller, QStringLiteral("zhangsan")), qPrintable(controller.statusText()));
    QCOMPARE(controller.state(), SignInController::SignedIn);
    QVERIFY(!controller.busy());
    QCOMPARE(controller.connectionState(), SignInController::Online);
    Session *session = controller.session();
    QVERIFY(session->signedIn());
    QCOMPARE(session->userId(), QStringLiteral("1"));
    QCOMPARE(session->displayName(), QStringLiteral("张三"));
    QCOMPARE(session->node(), QStringLiteral("1001pq1"));
    QCOMPARE(session->serverAddress(), m_stack.oa.baseUrl());
    // The session is good for the scene's later requests.
    int status = 0;
    // Asks the OA server directly with the session's id, past the controller. The same request
    // gives 200 now and 401 after the sign-out, which shows that the session was really opened and
    // really closed on the server.
    m_stack.oa.get(QStringLiteral("/oa/user/info"), session->sessionId(), &status);
    QCOMPARE(status, 200);
    QVERIFY(registered(QStringLiteral("zhangsan")));

    const QString log = TestSupport::capturedLog();
    // This line has to be found before the negative checks below mean anything: on an empty log
    // they would all pass. The log was copied above, so the direct requests this test makes later
    // cannot add to it.
    QVERIFY2(log.contains(QStringLiteral("开始保存到共享内存账号: zhangsan")), qPrintable(log));
    // The account was missing on the XMPP server: it was made with the user's own secret.
    const QJsonObject answer =
        QJsonDocument::fromJson(
            m_stack.oa.get(QStringLiteral("/oa/login?loginName=zhangsan&password=demo123")))
            .object();
    const QString secret = answer.value(QStringLiteral("imPassword")).toString();
    // Any text contains the empty string, so with an empty secret the check that the log does not
    // hold it would fail for the wrong reason.
    QVERIFY(!secret.isEmpty());
    QVERIFY(!log.contains(QStringLiteral("demo123")));
    QVERIFY(!log.contains(secret));
    QVERIFY(!log.contains(session->sessionId()));
    QVERIFY(!log.contains(QStringLiteral("123456")));

    // Copied now because the session is ended by the sign-out, while the id is needed afterwards
    // to ask the server about it.
    const QString sessionId = session->sessionId();
    // With the list emptied here, a logout path found below can only come from this sign-out.
    m_stack.oa.clearRequests();
    QVERIFY(signOut(controller));
    QCOMPARE(controller.state(), SignInController::Idle);
    QVERIFY(controller.password().isEmpty());
    QCOMPARE(controller.connectionState(), SignInController::Offline);
    QVERIFY(!session->signedIn());
    QVERIFY(!registered(QStringLiteral("zhangsan")));
    // The logout request is still on its way when signOut() returns. Waiting for it must come
    // before the 401 check, or the server might still hold the session open.
    QTRY_VERIFY_WITH_TIMEOUT(requestPaths(m_stack.oa).contains(QStringLiteral("/oa/logout")),
                             10000);
    m_stack.oa.get(QStringLiteral("/oa/user/info"), sessionId, &status);
    QCOMPARE(status, 401);
}

void TestSignInController::failures_data()
{
    // The breakage column names the one piece failures() spoils, with an empty value for none.
    // webSessionOpened is true for the rows where the web sign-in succeeds and the chat sign-in
    // then fails, since only those have a web session to close again.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("webSessionOpened");
    QTest::newRow("wrong password") << "zhangsan"
                                    << "wrong"
                                    << ""
                                    << "密码错误" << false;
    // Gives the same text as a wrong password, so the message does not tell whether the account
    // exists.
    QTest::newRow("unknown user") << "nobody"
                                  << "demo123"
                                  << ""
                                  << "密码错误" << false;
    QTest::newRow("OA server unreachable") << "zhangsan"
                                           << "demo123"
                                           << "oa"
                                           << "无法连接服务器" << false;
    // Uses an account that no other test signs in, because the XMPP account made for this row has
    // a password that does not fit the user's secret.
    QTest::newRow("XMPP refuses") << "lisi"
                                  << "demo123"
                                  << "account"
                                  << "即时通讯服务拒绝登录" << true;
    QTest::newRow("XMPP unreachable") << "zhangsan"
                                      << "demo123"
                                      << "xmpp"
                                      << "无法连接即时通讯服务器" << true;
    QTest::newRow("XMPP certificate from a foreign CA") << "zhangsan"
                                                        << "demo123"
                                                        << "foreign-ca"
                                                        << "即时通讯服务器的证书不受信任" << true;
    QTest::newRow("XMPP certificate for another name")
        << "zhangsan"
        << "demo123"
        << "other-name"
        << "即时通讯服务器的证书属于另一个名字" << true;
    QTest::newRow("XMPP server without encryption") << "zhangsan"
                                                    << "demo123"
                                                    << "no-tls"
                                                    << "即时通讯服务器不提供加密连接" << true;
    QTest::newRow("empty password") << "zhangsan"
                                    << ""
                                    << ""
                                    << "请输入密码" << false;
}

void TestSignInController::xmppFailureText_data()
{
    // certStatus has three kinds of value: a set of gloox certificate bits, 0 for a certificate
    // without complaint, and kNoCertificate when there was no certificate to look at.
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("certStatus");
    QTest::addColumn<QString>("text");
    const int none = SignInRules::kNoCertificate;
    const QString untrusted = QStringLiteral("即时通讯服务器的证书不受信任");
    const QString otherName = QStringLiteral("即时通讯服务器的证书属于另一个名字");
    const QString plain = QStringLiteral("即时通讯服务器不提供加密连接");
    const QString refused = QStringLiteral("即时通讯服务拒绝登录");
    QTest::newRow("unknown signer")
        << int(gloox::ConnTlsFailed) << int(gloox::CertSignerUnknown | gloox::CertInvalid)
        << untrusted;
    QTest::newRow("expired") << int(gloox::ConnTlsFailed) << int(gloox::CertExpired) << untrusted;
    QTest::newRow("another name") << int(gloox::ConnTlsFailed) << int(gloox::CertWrongPeer)
                                  << otherName;
    // Several bits can be set at once. An unknown signer outranks a wrong name, since the name in
    // a certificate says little while nobody known has signed it.
    QTest::newRow("unknown signer, another name")
        << int(gloox::ConnTlsFailed) << int(gloox::CertSignerUnknown | gloox::CertWrongPeer)
        << untrusted;
    QTest::newRow("handshake failed")
        << int(gloox::ConnTlsFailed) << none << "无法与即时通讯服务器建立加密连接";
    QTest::newRow("no STARTTLS") << int(gloox::ConnTlsNotAvailable) << none << plain;
    // This row and the next have the same gloox error and differ only in certStatus. Without a
    // certificate the link was not encrypted and that is what gets reported; with status 0 it was,
    // so the server is said to refuse the sign-in.
    QTest::newRow("no mechanism, unencrypted") << int(gloox::ConnNoSupportedAuth) << none << plain;
    QTest::newRow("no mechanism, encrypted") << int(gloox::ConnNoSupportedAuth) << 0 << refused;
    QTest::newRow("wrong password") << int(gloox::ConnAuthenticationFailed) << 0 << refused;
    QTest::newRow("refused connection")
        << int(gloox::ConnConnectionRefused) << none << "无法连接即时通讯服务器";
}

void TestSignInController::xmppFailureText()
{
    QFETCH(int, error);
    QFETCH(int, certStatus);
    QFETCH(QString, text);
    QCOMPARE(SignInRules::xmppFailureText(error, certStatus), text);
}

void TestSignInController::failures()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, breakage);
    QFETCH(QString, text);
    QFETCH(bool, webSessionOpened);
    // A port that nothing listens on, so connecting to it is refused. It is fetched for each row,
    // though only the two unreachable cases use it.
    const QString freePort = QString::number(TestSupport::freePort());
    // The breakage is in place before the controller is created, so the result does not depend on
    // when the controller reads its settings.
    if (breakage == QLatin1String("oa"))
        FileIo().writeIniFile(kLogin, QStringLiteral("dnsip"),
                              QStringLiteral("http://127.0.0.1:") + freePort);
    else if (breakage == QLatin1String("xmpp"))
        FileIo().writeIniFile(kIm, QStringLiteral("serverPort"), freePort);
    else if (breakage == QLatin1String("account"))
        // The account exists with a password that is not the user's secret.
        QVERIFY(m_stack.xmpp.createAccount(QStringLiteral("1001pq2"), QStringLiteral("other")));
    else if (breakage == QLatin1String("foreign-ca"))
        // The system's authorities, none of which signed the local server's certificate.
        FileIo().writeIniFile(kIm, QStringLiteral("caFile"),
                              QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    // A server of its own, with a certificate of a trusted CA for another name, or none.
    std::unique_ptr<TestSupport::ProsodyServer> other;
    // The pointer is declared outside this block so that the server lives until the test ends; the
    // sign-in that needs it happens further down.
    if (breakage == QLatin1String("other-name") || breakage == QLatin1String("no-tls")) {
        other = std::make_unique<TestSupport::ProsodyServer>();
        if (breakage == QLatin1String("other-name"))
            other->setCertificateNames(QStringLiteral("DNS:other.example"));
        else
            other->setEncryption(false);
        QVERIFY2(other->start(), qPrintable(other->log()));
        FileIo().writeIniFile(kIm, QStringLiteral("serverPort"), other->portText());
        // Pointing caFile at this server's own authority leaves just one thing wrong in each row,
        // the name or the lack of encryption. Otherwise the other-name row would report an unknown
        // signer first.
        FileIo().writeIniFile(kIm, QStringLiteral("caFile"), other->caFile());
    }

    SignInController controller;
    QSignalSpy failed(&controller, &SignInController::signInFailed);
    QVERIFY(!signIn(controller, account, password));
    // A failed sign-in is reported exactly once, even when it fails late and the web session still
    // has to be closed.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), text);
    QCOMPARE(controller.statusText(), text);
    QCOMPARE(controller.state(), SignInController::Failed);
    QVERIFY(!controller.busy());
    QCOMPARE(controller.connectionState(), SignInController::Offline);
    QVERIFY(!controller.session()->signedIn());
    // A failure has to take the account out of the register again, or the user could not try a
    // second time.
    QVERIFY(!registered(account));
    // A web session opened on the way is closed again.
    if (webSessionOpened)
        QTRY_VERIFY_WITH_TIMEOUT(requestPaths(m_stack.oa).contains(QStringLiteral("/oa/logout")),
                                 10000);
    QVERIFY(!TestSupport::capturedLog().contains(QStringLiteral("demo123")));
}

void TestSignInController::brokenWebAnswers_data()
{
    using TestSupport::RawHttpServer;
    QTest::addColumn<QByteArray>("raw");
    // 0: at once, then closed; 1: nothing, held; 2: a byte at a time; 3: again and again;
    // 4: at once, then held.
    QTest::addColumn<int>("pace");
    QTest::addColumn<QString>("text");
    // The answer the OA server gives a good sign-in: only how it arrives is broken.
    const QByteArray body =
        m_stack.oa.get(QStringLiteral("/oa/login?loginName=zhangsan&password=demo123"));
    // Makes sure the body is a good sign-in answer, so each row below fails because of how it is
    // delivered and not because of what it says.
    QVERIFY(body.contains("sessionId"));
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    QByteArray flood = "HTTP/1.1 200 OK\r\n";
    // Adds 12 bytes a million times, so the head grows to about 12 MB before the body starts.
    for (int i = 0; i < 1000 * 1000; ++i)
        flood += "X-Flood: 1\r\n";
    // The length promises 50 bytes more than are sent. The JSON itself is complete, so it must be
    // the count that gives the answer away as incomplete.
    QTest::newRow("shorter than its length")
        << "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size() + 50) +
               "\r\n\r\n" + body
        << 0 << "服务器应答不完整";
    QTest::newRow("chunk cut short")
        << chunked + QByteArray::number(body.size() + 50, 16) + "\r\n" + body << 0
        << "服务器应答不完整";
    QTest::newRow("chunk size fffffffffffffff")
        << chunked + "fffffffffffffff\r\n" + body << 0 << "服务器应答无效";
    QTest::newRow("negative length")
        << "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n" + body << 0 << "服务器应答无效";
    // The body is the good answer, so the status line alone has to turn it into a failure.
    QTest::newRow("500") << RawHttpServer::plain("HTTP/1.1 500 Internal Server Error", body) << 0
                         << "服务器出错（HTTP 500）";
    QTest::newRow("503") << RawHttpServer::plain("HTTP/1.1 503 Service Unavailable", body) << 0
                         << "服务器出错（HTTP 503）";
    QTest::newRow("silent") << QByteArray() << 1 << "服务器无响应";
    // Bytes keep arriving, so a limit on silence alone would not end this. The deadline has to
    // cover the whole answer.
    QTest::newRow("trickle") << RawHttpServer::plain("HTTP/1.1 200 OK", body) << 2
                             << "服务器无响应";
    QTest::newRow("endless 100 Continue")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << 3 << "服务器无响应";
    // The connection is held open after the data, so the failure has to come from reading the head
    // and not from the connection closing.
    QTest::newRow("head of a million lines")
        << flood + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body << 4
        << "服务器应答无效";
}

void TestSignInController::brokenWebAnswers()
{
    using TestSupport::RawHttpServer;
    QFETCH(QByteArray, raw);
    QFETCH(int, pace);
    QFETCH(QString, text);
    RawHttpServer server;
    QVERIFY(server.listen());
    // Paces 1 and 4 share the last branch and both hold the connection open. They differ only in
    // their data: nothing at all, or the huge head.
    if (pace == 2)
        server.trickle(QStringLiteral("/oa/login"), raw, 100);
    else if (pace == 3)
        server.repeat(QStringLiteral("/oa/login"), raw, 100);
    else
        server.answer(QStringLiteral("/oa/login"), raw,
                      pace == 0 ? RawHttpServer::Ending::Close : RawHttpServer::Ending::Hold);
    // As dnsip wins over the other addresses, this sends the web sign-in to the raw server and
    // leaves the rest of the settings as they are.
    FileIo().writeIniFile(kLogin, QStringLiteral("dnsip"), server.url(QString()));
    // The requests' own deadline, short for the test, ends the slow answers before the
    // road's own (left as it is) would.
    const int deadline = RequestPolicy::textDeadlineMs();
    RequestPolicy::setTextDeadlineMs(1000);

    SignInController controller;
    const bool signedIn = signIn(controller, QStringLiteral("zhangsan"));
    // The deadline is shared by the whole process. It is put back before the first check, because
    // a failing check leaves the function and later tests would run with one second.
    RequestPolicy::setTextDeadlineMs(deadline);
    QVERIFY(!signedIn);
    QCOMPARE(controller.statusText(), text);
    QCOMPARE(controller.state(), SignInController::Failed);
    QVERIFY(!controller.session()->signedIn());
    QVERIFY(!registered(QStringLiteral("zhangsan")));
    // One request means that the broken answer was neither asked for again nor followed by a
    // logout.
    QCOMPARE(server.requests().size(), 1);
}

void TestSignInController::secondSignInOfTheSameUser()
{
    // Two controllers live side by side in one process. What they share is the register in shared
    // memory, and through it the second learns that the account is taken.
    SignInController first;
    QVERIFY2(signIn(first, QStringLiteral("zhangsan")), qPrintable(first.statusText()));
    m_stack.oa.clearRequests();

    SignInController second;
    QSignalSpy failed(&second, &SignInController::signInFailed);
    QVERIFY(!signIn(second, QStringLiteral("zhangsan")));
    QCOMPARE(second.statusText(), QStringLiteral("该用户已在本机登录"));
    QCOMPARE(second.state(), SignInController::Failed);
    // Refused before anything reached the server; the first stays signed in.
    QVERIFY(requestPaths(m_stack.oa).isEmpty());
    QCOMPARE(first.state(), SignInController::SignedIn);
    QVERIFY(registered(QStringLiteral("zhangsan")));

    // Once the first has signed out, the second can sign in with the same controller object that
    // failed before, so a refusal does not leave it stuck.
    QVERIFY(signOut(first));
    QVERIFY2(signIn(second, QStringLiteral("zhangsan")), qPrintable(second.statusText()));
    QVERIFY(signOut(second));
}

void TestSignInController::registerThatCannotTellRefuses_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::newRow("a link in place of the key file") << "link";
    QTest::newRow("another user's segment on the key") << "segment";
}

// When the register of signed-in users cannot tell, the user is not taken for signed out:
// the sign-in is refused, saying why, before anything reaches the server.
void TestSignInController::registerThatCannotTellRefuses()
{
    QFETCH(QString, breakage);
    const QString keyFile = FileIo::registerRecordFolder() + '/' + FileIo::registerKey();
    // Stays -1 in the link case, where no segment is made; removeSegment() is called with it all
    // the same.
    int planted = -1;
    if (breakage == QLatin1String("link")) {
        // The link can only be made where no file exists. If this fails, an earlier test has left
        // the register's key file behind.
        QVERIFY(!QFileInfo::exists(keyFile));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), keyFile));
    } else {
        planted = TestSupport::plantSegment(keyFile, 1000, QByteArray(), 65534, 65534);
        QVERIFY(planted >= 0);
    }
    // Set once the obstacle is in place, so it is taken away on every later way out, failed checks
    // included. With it left behind, the sign-ins of the following tests would be refused too.
    const auto restore = qScopeGuard([&]() {
        TestSupport::removeSegment(planted);
        QFile::remove(keyFile);
    });

    SignInController controller;
    QVERIFY(!signIn(controller, QStringLiteral("zhangsan")));
    QCOMPARE(controller.statusText(),
             QStringLiteral("无法确认该用户是否已在本机登录，请稍后再试。"));
    QCOMPARE(controller.state(), SignInController::Failed);
    QVERIFY(requestPaths(m_stack.oa).isEmpty());
    QVERIFY(!controller.session()->signedIn());
}

void TestSignInController::reloginAndSwitchUser()
{
    SignInController controller;
    QVERIFY2(signIn(controller, QStringLiteral("zhangsan")), qPrintable(controller.statusText()));
    const QString firstSession = controller.session()->sessionId();

    // Both spies start after the first sign-in, so the counts below begin with the relogin: one
    // signedOut from it, and a second from switchUser().
    QSignalSpy out(&controller, &SignInController::signedOut);
    QSignalSpy in(&controller, &SignInController::signedIn);
    controller.relogin();
    // wait() counts only a signal that arrives while it runs, so signedIn has to come after
    // relogin() has returned.
    QVERIFY(in.wait(40000));
    QCOMPARE(out.count(), 1);
    QCOMPARE(controller.state(), SignInController::SignedIn);
    // A different id shows that the relogin opened a new web session and did not carry on with the
    // earlier one.
    QVERIFY(controller.session()->sessionId() != firstSession);
    QVERIFY(registered(QStringLiteral("zhangsan")));
    QVERIFY(TestSupport::capturedLog().contains(QStringLiteral("点击了重新登录")));

    controller.switchUser();
    // Checked without waiting, so switchUser() has to sign out within the call. It also forgets
    // the password, as the next user is a different one.
    QCOMPARE(out.count(), 2);
    QCOMPARE(controller.state(), SignInController::Idle);
    QVERIFY(controller.password().isEmpty());
    QVERIFY(!registered(QStringLiteral("zhangsan")));
    QVERIFY2(signIn(controller, QStringLiteral("wangwu")), qPrintable(controller.statusText()));
    QCOMPARE(controller.session()->displayName(), QStringLiteral("王五"));
    QVERIFY(signOut(controller));
}

void TestSignInController::connectionStateFollowsTheServer()
{
    // A short period lets the lost connection be noticed within the wait below. LoginServer is one
    // shared object, so the test sets the period to 10000 at its end.
    LoginServer::instance()->setHeartbeatPeriod(300);
    SignInController controller;
    QVERIFY2(signIn(controller, QStringLiteral("zhangsan")), qPrintable(controller.statusText()));
    QCOMPARE(controller.connectionState(), SignInController::Online);
    QSignalSpy changes(&controller, &SignInController::connectionStateChanged);

    m_stack.xmpp.stop();
    QTRY_COMPARE_WITH_TIMEOUT(controller.connectionState(), SignInController::Offline, 20000);
    // Signed in all along: the session stays, only the chat connection is gone.
    QCOMPARE(controller.state(), SignInController::SignedIn);
    // The test calls nothing on the controller after the restart, so coming back online has to be
    // its own doing.
    QVERIFY(m_stack.xmpp.start());
    QTRY_COMPARE_WITH_TIMEOUT(controller.connectionState(), SignInController::Online, 30000);
    // At least two changes: going offline and coming back. More are allowed, since states in
    // between may be reported as well.
    QVERIFY(changes.count() >= 2);

    QVERIFY(signOut(controller));
    LoginServer::instance()->setHeartbeatPeriod(10000);
}

void TestSignInController::noKeyring()
{
    SignInController controller;
    // This test needs a session without a keyring. It is checked first, because the rest says
    // nothing about a computer that has one.
    QVERIFY(!controller.keyringAvailable());
    QVERIFY(!controller.rememberStatus().isEmpty());
    QVERIFY2(signIn(controller, QStringLiteral("wangwu"), QStringLiteral("demo123"), true),
             qPrintable(controller.statusText()));
    QVERIFY(!controller.rememberStatus().isEmpty());
    QVERIFY(signOut(controller));
    // Nothing of the password reached the settings, neither clear nor in Base64.
    const QString settings = settingsText();
    QVERIFY(!settings.contains(QStringLiteral("demo123")));
    QVERIFY(!settings.contains(QStringLiteral("ZGVtbzEyMw")));
    // The sign-in asked to remember the password, yet false is stored because there is nowhere to
    // keep it. The account name is still remembered.
    QCOMPARE(FileIo().readIniFile(kLogin, QStringLiteral("rememberPassword")),
             QStringLiteral("false"));
    QCOMPARE(FileIo().readIniFile(kLogin, QStringLiteral("lastAccount")), QStringLiteral("wangwu"));

    // A new controller takes the account from the settings when it is created, and has no password
    // to fill in.
    SignInController next;
    QCOMPARE(next.account(), QStringLiteral("wangwu"));
    QVERIFY(next.password().isEmpty());
}

void TestSignInController::networkSettings()
{
    SignInController controller;
    QVariantMap settings = controller.networkSettings();
    const QVariantMap original = settings;
    // Declared after the controller, so it runs before the controller is destroyed and can still
    // save through it.
    const auto restore = qScopeGuard([&]() { controller.saveNetworkSettings(original); });
    QCOMPARE(settings.value(QStringLiteral("dnsip")).toString(), m_stack.oa.baseUrl());
    QCOMPARE(settings.value(QStringLiteral("imServerDefault")).toString(),
             QStringLiteral("127.0.0.1"));
    QCOMPARE(settings.value(QStringLiteral("imPortDefault")).toString(), QStringLiteral("5222"));

    // The trailing newline must be gone from what is stored. The map gets the trimmed value
    // further down, because it is then compared whole with what the controller reports.
    settings.insert(QStringLiteral("oainnet"), QStringLiteral("http://10.0.0.1:8080\n"));
    settings.insert(QStringLiteral("useroutnetlogin"), QStringLiteral("0"));
    QVERIFY(controller.saveNetworkSettings(settings));
    QCOMPARE(FileIo().readIniFile(kLogin, QStringLiteral("oainnet")),
             QStringLiteral("http://10.0.0.1:8080"));
    QCOMPARE(FileIo().readIniFile(kLogin, QStringLiteral("useroutnetlogin")), QStringLiteral("0"));
    settings.insert(QStringLiteral("oainnet"), QStringLiteral("http://10.0.0.1:8080"));
    QCOMPARE(controller.networkSettings(), settings);

    // The chat server's domain, group-chat service and certificate authorities.
    QCOMPARE(settings.value(QStringLiteral("caFileDefault")).toString(),
             QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    QTemporaryDir folder;
    const QString ca = folder.filePath("site-ca.crt");
    // Just the first line of a certificate is written and the file is still accepted, so saving
    // does not need a complete certificate to be in it.
    QVERIFY(TestSupport::writeFile(ca, "-----BEGIN CERTIFICATE-----\n"));
    settings.insert(QStringLiteral("xmppDomain"), QStringLiteral("im.example.cn"));
    settings.insert(QStringLiteral("conferenceDomain"), QStringLiteral("muc.example.cn"));
    settings.insert(QStringLiteral("caFile"), ca);
    QVERIFY(controller.saveNetworkSettings(settings));
    // A second controller has to report the same map, which shows that the values were stored and
    // are not just remembered by the first one.
    QCOMPARE(SignInController().networkSettings(), settings);
    QCOMPARE(ImSettings::xmppDomain(), QStringLiteral("im.example.cn"));
    QCOMPARE(ImSettings::conferenceDomain(), QStringLiteral("muc.example.cn"));
    QCOMPARE(ImSettings::caFile(), ca);

    const QList<QPair<QString, QString>> refused{{"xmppDomain", "user@example.cn"},
                                                 {"conferenceDomain", "conference example"},
                                                 {"xmppDomain", "-bad.example"},
                                                 {"caFile", folder.filePath("missing.crt")}};
    for (const auto &value : refused) {
        // Each round starts from the accepted map and changes one key, so the refusal can only be
        // due to that key. The message must quote the value, and the stored settings must stay as
        // they were.
        QVariantMap bad = settings;
        bad.insert(value.first, value.second);
        QVERIFY2(!controller.saveNetworkSettings(bad), qPrintable(value.second));
        QVERIFY(controller.statusText().contains(value.second));
        QCOMPARE(SignInController().networkSettings(), settings);
    }

    // Emptied, each goes back to its default: the server's host, conference. and it.
    settings.insert(QStringLiteral("xmppDomain"), QString());
    settings.insert(QStringLiteral("conferenceDomain"), QString());
    settings.insert(QStringLiteral("caFile"), QString());
    // With the domains empty, they are worked out from this host in lower case: the XMPP domain
    // becomes chat.example.cn and the group-chat service gets conference. in front of it.
    settings.insert(QStringLiteral("imServer"), QStringLiteral("Chat.Example.CN"));
    QVERIFY(controller.saveNetworkSettings(settings));
    QCOMPARE(ImSettings::xmppDomain(), QStringLiteral("chat.example.cn"));
    QCOMPARE(ImSettings::conferenceDomain(), QStringLiteral("conference.chat.example.cn"));
    QCOMPARE(ImSettings::caFile(), QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    settings.insert(QStringLiteral("imServer"), QString());
    QVERIFY(controller.saveNetworkSettings(settings));
    QCOMPARE(ImSettings::xmppDomain(), QStringLiteral("127.0.0.1"));
    settings = original;
    QVERIFY(controller.saveNetworkSettings(settings));

    // The first two lie just outside the valid port range of 1 to 65535, and the third starts with
    // digits but is no number.
    for (const char *port : {"0", "65536", "52x"}) {
        QVariantMap bad = settings;
        bad.insert(QStringLiteral("imPort"), QString::fromLatin1(port));
        // A good change next to the bad port. It must not be stored either: the map is checked as
        // a whole before anything is written.
        bad.insert(QStringLiteral("dnsip"), QStringLiteral("http://elsewhere"));
        QVERIFY(!controller.saveNetworkSettings(bad));
        QVERIFY(!controller.statusText().isEmpty());
        QCOMPARE(FileIo().readIniFile(kLogin, QStringLiteral("dnsip")), m_stack.oa.baseUrl());
    }
}

// Supplies main(). The class is declared in a .cpp file, so the moc output has to be included
// after it for the signals and slots to link.
QTEST_MAIN(TestSignInController)
#include "tst_signincontroller.moc"
