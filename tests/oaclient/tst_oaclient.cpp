#include "oaclient/chatgetuserinfo.h"
#include "oaclient/chatmessagefromserver.h"
#include "oaclient/chatmessagetoserver.h"
#include "oaclient/conversationlist.h"
#include "oaclient/getclientversion.h"
#include "oaclient/loginwebserver.h"
#include "oaclient/logoutwebserver.h"
#include "oaclient/sessioncookie.h"
#include "platform/updater.h"
#include "tests/support/freeport.h"
#include "tests/support/oaserver.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <functional>

namespace {

// The real updater start, with the client's quit only counted.
class WatchedUpdater : public Platform::Updater
{
public:
    void quitClient() override { ++quits; }
    int quits = 0;
};

// Escapes everything except letters, digits and a few marks, so a whole JSON body fits into one
// query value: {"flag":true} becomes %7B%22flag%22%3Atrue%7D.
QString percent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Text that is not JSON, or is a JSON array, gives an empty object. Lookups in it then yield false
// or empty text, and the comparison in the test fails instead of the parsing.
QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The requests the server logged for a path, oldest first.
QList<QJsonObject> requestsTo(TestSupport::OaServer &oa, const QString &path)
{
    QList<QJsonObject> found;
    // The log is read anew on each call, so the function can be polled from a QTRY_ macro.
    for (const QJsonValue &value : oa.requests()) {
        if (value.toObject().value(QStringLiteral("path")).toString() == path)
            found << value.toObject();
    }
    return found;
}

// One entry for each cookie, name and value together; an empty list means that the request carried
// none.
QStringList cookiesOf(const QJsonObject &request)
{
    QStringList cookies;
    for (const QJsonValue &value : request.value(QStringLiteral("cookie")).toArray())
        cookies << value.toString();
    return cookies;
}

// Waits until every reply of the manager has been handled by its object.
bool waitForManager(QObject *object, int replies = 1)
{
    // The manager signals a finished reply even when the object keeps the answer to itself, so
    // tests can use this where no signal of the object is expected. Only replies that finish after
    // this point count, so call it right after sending.
    auto *manager = object->findChild<QNetworkAccessManager *>();
    if (!manager)
        return false;
    QSignalSpy finished(manager, &QNetworkAccessManager::finished);
    while (finished.count() < replies) {
        if (!finished.wait(20000))
            return false;
    }
    return true;
}

// Aborts the object's request in flight once there is one.
bool abortRunningReply(QObject *object)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // Replies are children of the manager, which is itself a child of the object; the search
        // goes down through both levels.
        for (QNetworkReply *reply : object->findChildren<QNetworkReply *>()) {
            if (reply->isRunning()) {
                // The abort runs the finished handlers at once, and they may drop replies, so the
                // list is not used any further.
                reply->abort();
                return true;
            }
        }
        // Between two attempts no reply is running. The wait keeps the event loop going, so a
        // pending repeat can start.
        QTest::qWait(20);
    }
    return false;
}

} // namespace

class TestOaClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void sessionCookieTravels_data();
    void sessionCookieTravels();
    void wrongOrMissingCookieRefused_data();
    void wrongOrMissingCookieRefused();
    void logSafeUrl_data();
    void logSafeUrl();
    void sessionIdMustBeACookieValue_data();
    void sessionIdMustBeACookieValue();

    void signInCarriesNoCookie();
    void signInUnreachableGivesOneEmptyAnswer();
    void signOutAnswers_data();
    void signOutAnswers();
    void signOutClosesTheSession();

    void versionAnswers_data();
    void versionAnswers();
    void updaterHandOver_data();
    void updaterHandOver();

    void answerCarriesLatestFlag();
    void strHexToText_data();
    void strHexToText();
    void messageUploadBodyIsFixed();
    void messagesAndConversations();
    void conversationListRepeatsAreBounded();

    void uploadAndDownloadThroughServer();
    void sessionIdNeverLogged();

private:
    TestSupport::OaServer m_oa;
    TestSupport::ScriptedDialogs m_dialogs;
    // Must stay open for the whole run: later tests depend on the server still knowing it.
    QString m_session;
};

void TestOaClient::initTestCase()
{
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
    m_session = m_oa.signIn();
    QVERIFY(!m_session.isEmpty());
}

void TestOaClient::cleanup()
{
    m_dialogs.reset();
    // The updater set by updaterHandOver() lives on that test's stack. Taking the pointer back
    // here, also after a failed check, keeps it from outliving the object.
    Platform::Updater::setInstance(nullptr);
    Platform::Updater::setProgramPath(QString());
}

using Call = std::function<void(const QString &cookie, const QString &url)>;
// A test table holds only types known to the meta type system; with this a row can store the very
// call it is about.
Q_DECLARE_METATYPE(Call)

void TestOaClient::sessionCookieTravels_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expect");
    // Each call adds its own query to the URL it gets. The path column stays free of it, because
    // requestsTo() compares the path alone.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QObject *>("object");

    QTest::newRow("user information")
        << "/oa/user/info"
        << "李四" << Call([](const QString &c, const QString &u) {
               ChatGetUserInfo::instance()->getUserInfo(c, u + "?userId=2", 7);
           })
        << static_cast<QObject *>(ChatGetUserInfo::instance());
    QTest::newRow("signature") << "/oa/user/signature"
                               << "在开会" << Call([](const QString &c, const QString &u) {
                                      ChatGetUserInfo::instance()->sendSignatureToServer(
                                          c, u + "?signature=" + percent(QStringLiteral("在开会")),
                                          8);
                                  })
                               << static_cast<QObject *>(ChatGetUserInfo::instance());
    QTest::newRow("message listing")
        << "/oa/chat/messages"
        << "\"list\"" << Call([](const QString &c, const QString &u) {
               ChatMessageFromServer::instance()->getMsgServer(c, u + "?peerUserId=2");
           })
        << static_cast<QObject *>(ChatMessageFromServer::instance());
    QTest::newRow("conversation list")
        << "/oa/chat/conversations"
        << "\"list\"" << Call([](const QString &c, const QString &u) {
               ConversationList::instance()->getConversationList(c, u);
           })
        << static_cast<QObject *>(ConversationList::instance());
    QTest::newRow("message upload")
        << "/oa/chat/message"
        << "\"uuid\"" << Call([](const QString &c, const QString &u) {
               ChatMessageToServer::instance()->sendMsgServer(c, u + "?toUserId=2&content=hi");
           })
        << static_cast<QObject *>(ChatMessageToServer::instance());
}

void TestOaClient::sessionCookieTravels()
{
    QFETCH(QString, path);
    QFETCH(QString, expect);
    QFETCH(Call, call);
    QFETCH(QObject *, object);

    // ChatGetUserInfo reports text and flag, the other objects only text. The signal is named by
    // its signature here, and isValid() below catches a name that does not match.
    const bool withFlag = object == ChatGetUserInfo::instance();
    QSignalSpy answers(object, withFlag ? SIGNAL(sigReplyMessage(QString, int))
                                        : SIGNAL(sigReplyMessage(QString)));
    QVERIFY(answers.isValid());
    // Cleared right before the call, so the size of 1 checked below counts this row's request and
    // no earlier one.
    m_oa.clearRequests();
    call(m_session, m_oa.url(path));
    QVERIFY(answers.wait(20000));
    const QString answer = answers.first().first().toString();
    QVERIFY2(answer.contains(expect), qPrintable(answer));
    QCOMPARE(json(answer).value("flag").toBool(), true);

    const QList<QJsonObject> seen = requestsTo(m_oa, path);
    QCOMPARE(seen.size(), 1);
    // The whole list is compared, so a second cookie beside the session id would fail too.
    QCOMPARE(cookiesOf(seen.first()), QStringList{"JSESSIONID1=" + m_session});
}

void TestOaClient::wrongOrMissingCookieRefused_data()
{
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("header");
    // An empty id still travels as a cookie with an empty value; the header is not left out.
    QTest::newRow("empty") << QString() << "JSESSIONID1=";
    QTest::newRow("unknown") << "0123456789ABCDEF0123456789ABCDEF"
                             << "JSESSIONID1=0123456789ABCDEF0123456789ABCDEF";
}

void TestOaClient::wrongOrMissingCookieRefused()
{
    QFETCH(QString, cookie);
    QFETCH(QString, header);
    ChatGetUserInfo *info = ChatGetUserInfo::instance();
    QSignalSpy answers(info, &ChatGetUserInfo::sigReplyMessage);
    m_oa.clearRequests();
    info->getUserInfo(cookie, m_oa.url("/oa/user/info"), 3);
    QVERIFY(answers.wait(20000));
    // The server's 401 page is not an answer: the scene gets the empty text of a failure.
    QCOMPARE(answers.first().at(0).toString(), QString());
    QCOMPARE(answers.first().at(1).toInt(), 3);
    const QList<QJsonObject> seen = requestsTo(m_oa, "/oa/user/info");
    QCOMPARE(seen.size(), 1);
    QCOMPARE(cookiesOf(seen.first()), QStringList{header});

    int status = 0;
    m_oa.get("/oa/org/users", QString(), &status);
    QCOMPARE(status, 401);
}

void TestOaClient::sessionIdMustBeACookieValue_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("hexadecimal") << "0123456789ABCDEF0123456789ABCDEF" << true;
    QTest::newRow("with a route") << "a1b2-c3.node_7~x!#$%&'()*+/:<=>?@[]^`{|}" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("quoted") << "\"abc\"" << true;
    QTest::newRow("another cookie after ';'") << "abc; admin=1" << false;
    QTest::newRow("';' without space") << "abc;admin=1" << false;
    QTest::newRow("another cookie after ','") << "abc,admin=1" << false;
    QTest::newRow("space") << "abc def" << false;
    QTest::newRow("tab") << "abc\tdef" << false;
    QTest::newRow("CR LF") << "abc\r\nX-Injected: 1" << false;
    QTest::newRow("zero") << QString("abc") + QChar(0) << false;
    QTest::newRow("delete") << "abc\x7f" << false;
    QTest::newRow("quote inside") << "ab\"c" << false;
    QTest::newRow("one quote") << "\"abc" << false;
    QTest::newRow("';' inside quotes") << "\"a;b\"" << false;
    QTest::newRow("backslash") << "ab\\c" << false;
    QTest::newRow("Latin-1") << QString::fromUtf8("abc\xc3\xa9") << false;
    QTest::newRow("Chinese") << QString::fromUtf8("会话") << false;
}

// The id becomes the value of the one cookie: only a cookie value (RFC 6265) may travel, so
// that no id adds cookies or headers of its own; a request with any other is not sent.
void TestOaClient::sessionIdMustBeACookieValue()
{
    QFETCH(QString, id);
    QFETCH(bool, accepted);
    QCOMPARE(SessionCookie::isSafeId(id), accepted);
    const QNetworkRequest request = SessionCookie::request(QStringLiteral("http://h/oa/x"), id);
    if (accepted) {
        QCOMPARE(request.url(), QUrl(QStringLiteral("http://h/oa/x")));
        QCOMPARE(request.rawHeader("Cookie"), "JSESSIONID1=" + id.toLatin1());
    } else {
        QVERIFY(request.url().host().isEmpty());
        QVERIFY(!request.hasRawHeader("Cookie"));
    }
}

void TestOaClient::logSafeUrl_data()
{
    // The logged form ends where the cookie's name begins, in upper or lower case, in the path or
    // in the query. The separator before the name stays, and whatever follows is dropped, even
    // harmless parts such as ?x in the second row.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("logged");
    QTest::newRow("query") << "http://h/oa/web/a?x=1&JSESSIONID1=ABC"
                           << "http://h/oa/web/a?x=1&";
    QTest::newRow("path") << "http://h/oa;jsessionid1=ABC?x"
                          << "http://h/oa;";
    // Cutting at the first name takes the second one with it.
    QTest::newRow("twice") << "http://h/?JSESSIONID1=A&JSESSIONID1=B"
                           << "http://h/?";
    QTest::newRow("none") << "http://h/oa/chat/messages?peerUserId=2"
                          << "http://h/oa/chat/messages?peerUserId=2";
}

void TestOaClient::logSafeUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, logged);
    QCOMPARE(SessionCookie::logSafeUrl(url), logged);
}

void TestOaClient::signInCarriesNoCookie()
{
    LoginWebServer login;
    QSignalSpy answers(&login, &LoginWebServer::sigReplyMessage);
    m_oa.clearRequests();
    const QString url = m_oa.url("/oa/login?loginName=lisi&password=demo123");
    login.loginWebServer(url);
    QVERIFY(answers.wait(20000));
    // The same object signs in again, so a cookie kept from the first answer would show up in this
    // request.
    login.loginWebServer(url);
    // The second answer may already have come together with the first. A plain wait() would then
    // sit out its 20 seconds and fail.
    QVERIFY(answers.count() == 2 || answers.wait(20000));
    QCOMPARE(answers.count(), 2);
    const QString first = json(answers.at(0).first().toString()).value("sessionId").toString();
    const QString second = json(answers.at(1).first().toString()).value("sessionId").toString();
    // Two different ids show that the second sign-in opened a session of its own instead of
    // continuing the first.
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);

    GetClientversion version;
    QSignalSpy versions(&version, &GetClientversion::sigGetVersionSuccess);
    version.getClientversionfromSever(m_oa.url("/oa/client/version"));
    QVERIFY(versions.wait(20000));
    QCOMPARE(versions.first().at(0).toString(), QStringLiteral("2019.12.30.1"));

    const QList<QJsonObject> logins = requestsTo(m_oa, "/oa/login");
    QCOMPARE(logins.size(), 2);
    for (const QJsonObject &request : logins)
        QCOMPARE(cookiesOf(request), QStringList());
    // The version check gets its turn after two sign-ins and must not pick up a session from them
    // either.
    QCOMPARE(cookiesOf(requestsTo(m_oa, "/oa/client/version").value(0)), QStringList());
    login.quitThread();
}

void TestOaClient::signInUnreachableGivesOneEmptyAnswer()
{
    LoginWebServer login;
    QSignalSpy answers(&login, &LoginWebServer::sigReplyMessage);
    login.loginWebServer(
        QStringLiteral("http://127.0.0.1:%1/oa/login?loginName=a").arg(TestSupport::freePort()));
    QVERIFY(answers.wait(20000));
    // This wait has to run out: a refused connection gives one empty answer and no second one
    // after it.
    QVERIFY(!answers.wait(300));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.first().first().toString(), QString());
}

void TestOaClient::signOutAnswers_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("reported");
    QTest::newRow("true literal") << R"({"flag":true})" << true;
    QTest::newRow("true with more") << R"({"msg":"再见","flag":true})" << true;
    // Only a JSON object with the literal true under "flag" counts as signed out. A string "true"
    // does not, and neither does an array or text that is no JSON at all.
    QTest::newRow("string true") << R"({"flag":"true"})" << false;
    QTest::newRow("false") << R"({"flag":false})" << false;
    QTest::newRow("empty object") << "{}" << false;
    QTest::newRow("array") << "[true]" << false;
    QTest::newRow("not json") << "<html>signed out</html>" << false;
    QTest::newRow("empty body") << "" << false;
}

void TestOaClient::signOutAnswers()
{
    QFETCH(QString, body);
    QFETCH(bool, reported);
    LogoutWebServer *logout = LogoutWebServer::instance();
    QSignalSpy answers(logout, &LogoutWebServer::sigReplyMessage);
    // The server sends back the body named in the query, so the client sees exactly the bytes of
    // the row. The shared session stays open, as this path does not sign out.
    logout->logoutServer(m_oa.url("/test/reply?body=" + percent(body)), m_session, 5);
    // Waits for the manager and not for the signal, because in the rows that are not reported
    // there is no signal to wait for.
    QVERIFY(waitForManager(logout));
    QCOMPARE(answers.count(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(answers.first().at(0).toString(), body);
        QCOMPARE(answers.first().at(1).toInt(), 5);
    }
}

void TestOaClient::signOutClosesTheSession()
{
    // Signs in as another user, so that closing this session leaves m_session usable for the tests
    // that follow.
    const QString session = m_oa.signIn(QStringLiteral("wangwu"));
    QVERIFY(!session.isEmpty());
    LogoutWebServer *logout = LogoutWebServer::instance();
    QSignalSpy answers(logout, &LogoutWebServer::sigReplyMessage);
    logout->logoutServer(m_oa.url("/oa/logout"), session, 1);
    QVERIFY(answers.wait(20000));
    QCOMPARE(json(answers.first().at(0).toString()).value("flag"), QJsonValue(true));
    QCOMPARE(answers.first().at(1).toInt(), 1);

    // The session is already closed, so the server no longer confirms the sign-out and the object
    // stays silent: the count remains 1.
    logout->logoutServer(m_oa.url("/oa/logout"), session, 2);
    QVERIFY(waitForManager(logout));
    QCOMPARE(answers.count(), 1);
    int status = 0;
    m_oa.get("/oa/user/info", session, &status);
    QCOMPARE(status, 401);
}

void TestOaClient::versionAnswers_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("package");
    QTest::newRow("good") << R"({"msg":"ok","object":{"softVersionPCNO":"2020.01.15.1",)"
                             R"("pcfilePath":"http://h/pkg/lumora.exe"}})"
                          << "success"
                          << "2020.01.15.1"
                          << "http://h/pkg/lumora.exe";
    // The key "object" is there, and that is enough for success; version and path are then both
    // empty.
    QTest::newRow("null object") << R"({"object":null})"
                                 << "success"
                                 << ""
                                 << "";
    // A value of the wrong type reads as empty text without spoiling the field next to it.
    QTest::newRow("number version")
        << R"({"object":{"softVersionPCNO":2020,"pcfilePath":"http://h/p"}})"
        << "success"
        << ""
        << "http://h/p";
    QTest::newRow("msg not a string") << R"({"msg":3,"object":{}})"
                                      << "success"
                                      << ""
                                      << "";
    // Valid JSON without an "object" at its top level raises neither signal, so a caller hears
    // nothing at all. The array in the next row ends the same way.
    QTest::newRow("no object") << R"({"msg":"ok"})"
                               << "none"
                               << ""
                               << "";
    QTest::newRow("array") << R"([{"object":{}}])"
                           << "none"
                           << ""
                           << "";
    // Text that cannot be parsed as JSON is what raises the error signal, an empty body included.
    QTest::newRow("empty body") << ""
                                << "error"
                                << ""
                                << "";
    QTest::newRow("html") << "<html></html>"
                          << "error"
                          << ""
                          << "";
}

void TestOaClient::versionAnswers()
{
    QFETCH(QString, body);
    QFETCH(QString, outcome);
    QFETCH(QString, version);
    QFETCH(QString, package);
    GetClientversion check;
    QSignalSpy success(&check, &GetClientversion::sigGetVersionSuccess);
    QSignalSpy error(&check, &GetClientversion::sigGetVersionErr);
    check.getClientversionfromSever(m_oa.url("/test/reply?body=" + percent(body)));
    // The "none" rows emit neither signal, so the finished reply is the only thing that can be
    // waited for in each row.
    QVERIFY(waitForManager(&check));
    QCOMPARE(success.count(), outcome == "success" ? 1 : 0);
    QCOMPARE(error.count(), outcome == "error" ? 1 : 0);
    if (outcome == "success")
        QCOMPARE(success.first(), (QList<QVariant>{version, package}));
}

void TestOaClient::updaterHandOver_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("starts");
    QTest::newRow("program") << "script" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("folder in its place") << "folder" << false;
}

void TestOaClient::updaterHandOver()
{
    QFETCH(QString, program);
    QFETCH(bool, starts);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("lumoraup");
    const QString seen = dir.filePath("argument.txt");
    if (program == "script") {
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its first argument to a .part file and then renames it. The test below
        // polls for the final name and so cannot read a half-written file.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + seen.toUtf8() + ".part'\nmv '" +
                     seen.toUtf8() + ".part' '" + seen.toUtf8() + "'\n");
        script.close();
        // Without the execute permission the script could not be started and this row would behave
        // like "missing".
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    } else if (program == "folder") {
        // A folder exists under the right name but cannot be run, so finding something at the path
        // must not be taken for a successful start.
        QVERIFY(QDir().mkpath(path));
    }
    WatchedUpdater updater;
    Platform::Updater::setInstance(&updater);
    Platform::Updater::setProgramPath(path);

    GetClientversion check;
    // The space, the question mark and the ampersand would break the address apart if it went
    // through a shell. It has to arrive as one unchanged argument.
    const QString package = QStringLiteral("http://127.0.0.1/pkg/lumora setup.exe?a=1&b=2");
    check.openIpdatapress(package, QStringLiteral("2020.01.15.1"));
    // The client may quit only once the updater is running. If the start fails, it stays open and
    // shows one message box instead.
    QCOMPARE(updater.quits, starts ? 1 : 0);
    QCOMPARE(m_dialogs.boxes.size(), starts ? 0 : 1);
    if (starts) {
        // The updater is a process of its own and may write its file after openIpdatapress() has
        // returned.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(seen), 20000);
        QFile argument(seen);
        QVERIFY(argument.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(argument.readAll()), package);
    } else {
        QVERIFY(m_dialogs.boxes.first().startsWith(QStringLiteral("错误提示|")));
    }
}

void TestOaClient::answerCarriesLatestFlag()
{
    ChatGetUserInfo *info = ChatGetUserInfo::instance();
    QSignalSpy answers(info, &ChatGetUserInfo::sigReplyMessage);
    info->getUserInfo(m_session, m_oa.url("/oa/user/info?userId=3"), 1);
    // Both requests leave before the event loop can deliver an answer. The object keeps one flag
    // and not one for each request, so by then it holds 2 and both answers carry 2. Callers cannot
    // tell overlapping answers apart by the flag.
    info->sendSignatureToServer(m_session, m_oa.url("/oa/user/signature?signature=busy"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2, 20000);
    QCOMPARE(answers.at(0).at(1).toInt(), 2);
    QCOMPARE(answers.at(1).at(1).toInt(), 2);

    info->getUserInfo(m_session, m_oa.url("/oa/user/info"), 4);
    QVERIFY(answers.wait(20000));
    const QJsonObject me = json(answers.at(2).at(0).toString()).value("object").toObject();
    // Reading the signature back proves that the second request did its work on the server and was
    // not merely answered.
    QCOMPARE(me.value("signature").toString(), QStringLiteral("busy"));
}

void TestOaClient::strHexToText_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    // The digits are UTF-8 bytes in pairs: e4bda0 is the first character and e5a5bd the second,
    // three bytes each.
    QTest::newRow("chinese") << "e4bda0e5a5bd" << QStringLiteral("你好");
    QTest::newRow("upper case") << "E4BDA0E5A5BD" << QStringLiteral("你好");
    QTest::newRow("ascii") << "4869"
                           << "Hi";
    // The pairs are 48, 00 and 69; the text ends at the zero byte, so the 69 is lost.
    QTest::newRow("zero byte ends") << "480069"
                                    << "H";
    // Here the zero is a character of the input and not a decoded byte, yet it ends the text in
    // the same way.
    QTest::newRow("zero character ends") << QString("48") + QChar(0) + "69"
                                         << "H";
    // The space is passed over without upsetting the pairing, so 48 and 69 still decode to "Hi".
    QTest::newRow("other characters skipped") << "48 69"
                                              << "Hi";
    QTest::newRow("no digits") << "xyz"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestOaClient::strHexToText()
{
    QFETCH(QString, hex);
    QFETCH(QString, text);
    QCOMPARE(ChatMessageFromServer::instance()->strHexToText(hex), text);
}

void TestOaClient::messageUploadBodyIsFixed()
{
    const QByteArray boundary = "--------------------------------------adf70as00sd0fsf";
    QByteArray expected;
    const QList<QPair<QByteArray, QByteArray>> fields = {
        {"DEST_UID", "1"}, {"DURATION", "0"}, {"UPLOAD_MODE", "0"}};
    for (const auto &field : fields) {
        expected += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.first +
                    "\"\r\n\r\n" + field.second + "\r\n";
    }
    expected += "--" + boundary + "\r\nContent-Type: multipart/form-data\r\n\r\n" +
                "Content-Disposition: form-data; name=\"upload\"\r\n\r\n1\r\n--" + boundary +
                "--\r\n";

    ChatMessageToServer *upload = ChatMessageToServer::instance();
    QSignalSpy answers(upload, &ChatMessageToServer::sigReplyMessage);
    m_oa.clearRequests();
    upload->sendMsgServer(m_session, m_oa.url("/oa/chat/message?toUserId=3&content=a"));
    upload->sendMsgServer(QStringLiteral("OTHER"), m_oa.url("/oa/chat/message?toUserId=99"));
    upload->sendMsgServer(m_session, m_oa.url("/oa/chat/message?toUserId=99&content=b"));
    QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 3, 20000);

    QStringList texts;
    for (const QList<QVariant> &answer : answers)
        texts << answer.first().toString();
    QVERIFY(texts.contains(R"({"flag": false, "msg": "no such user"})"));
    // The 401 of the unknown session is a failure, not an answer.
    QVERIFY(texts.contains(QString()));

    const QList<QJsonObject> seen = requestsTo(m_oa, "/oa/chat/message");
    QCOMPARE(seen.size(), 3);
    for (const QJsonObject &request : seen) {
        QCOMPARE(request.value("body_size").toInt(), expected.size());
        QCOMPARE(TestSupport::OaServer::body(request), expected);
        bool typeSeen = false;
        for (const QJsonValue &header : request.value("headers").toArray()) {
            const QJsonArray pair = header.toArray();
            if (pair.at(0).toString().compare("Content-Type", Qt::CaseInsensitive) == 0) {
                QCOMPARE(pair.at(1).toString(), "multipart/form-data; boundary=" + boundary);
                typeSeen = true;
            }
        }
        QVERIFY(typeSeen);
    }
}

void TestOaClient::messagesAndConversations()
{
    const QString session = m_oa.signIn(QStringLiteral("lisi"));
    ChatMessageToServer *upload = ChatMessageToServer::instance();
    QSignalSpy sent(upload, &ChatMessageToServer::sigReplyMessage);
    // Sends readable text; the server hands it back as hex digits in its listings, which is why
    // the checks below decode it with strHexToText().
    upload->sendMsgServer(session, m_oa.url("/oa/chat/message?toUserId=3&content=" +
                                            percent(QStringLiteral("你好，王五"))));
    QVERIFY(sent.wait(20000));

    ChatMessageFromServer *fetch = ChatMessageFromServer::instance();
    QSignalSpy listings(fetch, &ChatMessageFromServer::sigReplyMessage);
    fetch->getMsgServer(session, m_oa.url("/oa/chat/messages?peerUserId=3"));
    // Nobody has the id 99, so this listing adds no message. That also makes the order in which
    // the two answers arrive unimportant.
    fetch->getMsgServer(session, m_oa.url("/oa/chat/messages?peerUserId=99"));
    QTRY_COMPARE_WITH_TIMEOUT(listings.count(), 2, 20000);
    QStringList texts;
    for (const QList<QVariant> &listing : listings) {
        for (const QJsonValue &message : json(listing.first().toString()).value("list").toArray())
            texts << fetch->strHexToText(message.toObject().value("content").toString());
    }
    QCOMPARE(texts, QStringList{QStringLiteral("你好，王五")});

    ConversationList *conversations = ConversationList::instance();
    QSignalSpy lists(conversations, &ConversationList::sigReplyMessage);
    conversations->getConversationList(session, m_oa.url("/oa/chat/conversations"));
    QVERIFY(lists.wait(20000));
    QString last;
    for (const QJsonValue &entry : json(lists.first().first().toString()).value("list").toArray()) {
        // If no entry has this node, the text stays empty and the comparison below fails.
        if (entry.toObject().value("node").toString() == QLatin1String("1001pq3"))
            last = fetch->strHexToText(entry.toObject().value("lastContent").toString());
    }
    QCOMPARE(last, QStringLiteral("你好，王五"));
}

void TestOaClient::conversationListRepeatsAreBounded()
{
    ConversationList *conversations = ConversationList::instance();
    QSignalSpy lists(conversations, &ConversationList::sigReplyMessage);
    m_oa.clearRequests();
    // The gate stays shut until the end of the test, so each request hangs in flight until it is
    // aborted.
    conversations->getConversationList(m_session, m_oa.url("/test/blob/10/held?gate=never"));

    // The first request is not a repeat, so the loop runs kMaxRepeats + 1 times; with a limit of 3
    // that would be four requests.
    for (int attempt = 0; attempt <= ConversationList::kMaxRepeats; ++attempt) {
        // Waits until the server has logged the request. An abort before that could keep it out of
        // the log and spoil the count.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(m_oa, "/test/blob/10/held").size(), attempt + 1,
                                  20000);
        QVERIFY(abortRunningReply(conversations));
    }
    // Twice the pause between repeats is enough for one more request to show up if the limit did
    // not hold.
    QTest::qWait(ConversationList::kRepeatPauseMs * 2);
    const QList<QJsonObject> seen = requestsTo(m_oa, "/test/blob/10/held");
    QCOMPARE(seen.size(), ConversationList::kMaxRepeats + 1);
    for (const QJsonObject &request : seen)
        QCOMPARE(cookiesOf(request), QStringList{"JSESSIONID1=" + m_session});
    // Giving up is silent: the caller gets no answer, not even an empty one.
    QCOMPARE(lists.count(), 0);
    m_oa.release(QStringLiteral("never"));
}

void TestOaClient::uploadAndDownloadThroughServer()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("报告.txt");
    QVERIFY(TestSupport::writeFile(path, "contents of a small report\r\n"));

    QNetworkAccessManager manager;
    auto post = [&](const QString &cookie) {
        QNetworkRequest request(QUrl(m_oa.url("/oa/file/upload")));
        // A null id leaves the cookie out altogether, which differs from an empty or a wrong one.
        if (!cookie.isNull())
            SessionCookie::apply(request, cookie);
        // The name comes with a Windows path and a step upwards, and the server must keep only its
        // last part. Of the line breaks after the content, the first belongs to the file and the
        // second to the boundary.
        const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"file\"; "
                                "filename=\"C:\\docs\\..\\" +
                                QFileInfo(path).fileName().toUtf8() +
                                "\"\r\n\r\ncontents of a small report\r\n\r\n--b--\r\n";
        request.setRawHeader("Content-Type", "multipart/form-data; boundary=b");
        QNetworkReply *reply = manager.post(request, body);
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(20000);
        // The reply is deleted only when control is back in the event loop, so status and body can
        // still be read below.
        reply->deleteLater();
        return qMakePair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                         json(QString::fromUtf8(reply->readAll())));
    };
    QCOMPARE(post(QString()).first, 401);
    QCOMPARE(post(QStringLiteral("WRONG")).first, 401);
    const auto stored = post(m_session);
    QCOMPARE(stored.first, 200);
    QCOMPARE(stored.second.value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(stored.second.value("file_name").toString(), QStringLiteral("报告.txt"));
    QVERIFY(!stored.second.contains("file_height") && !stored.second.contains("voice_time"));

    const QUrl url(stored.second.value("file_url").toString());
    int status = 0;
    // The download is asked for without a session and still succeeds; the stored address is all it
    // needs. The path stays encoded so that the request repeats it exactly.
    QCOMPARE(m_oa.get(url.path(QUrl::FullyEncoded), QString(), &status),
             QByteArray("contents of a small report\r\n"));
    QCOMPARE(status, 200);
    // One extra letter in front of the stored name makes it unknown, and the server has to answer
    // 404 instead of a near match.
    m_oa.get(url.path(QUrl::FullyEncoded)
                 .replace(QLatin1String("/download/"), QLatin1String("/download/x")),
             QString(), &status);
    QCOMPARE(status, 404);
}

namespace {

// A Qt message handler is a plain function and cannot carry the list with it, so the target is
// kept here; while it is null, messages are dropped.
QStringList *g_logLines = nullptr;

void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (g_logLines)
        *g_logLines << text;
}

} // namespace

void TestOaClient::sessionIdNeverLogged()
{
    const QString session = m_oa.signIn(QStringLiteral("lisi"));
    // The id goes into each address as well as into the cookie, so a log line that prints an
    // address uncut would give it away.
    const QString inUrl = "JSESSIONID1=" + session;
    QStringList lines;
    g_logLines = &lines;
    // The pointer is set before the handler goes in, and the handler goes out before the pointer
    // is cleared, so messages in between always find the list.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);

    LogoutWebServer::instance()->logoutServer(m_oa.url("/test/reply?body=%7B%7D&" + inUrl), session,
                                              1);
    GetClientversion check;
    QSignalSpy checked(&check, &GetClientversion::sigGetVersionSuccess);
    check.getClientversionfromSever(m_oa.url("/oa/client/version?" + inUrl));
    ChatMessageToServer::instance()->sendMsgServer(session, m_oa.url("/oa/chat/message?" + inUrl));
    ChatGetUserInfo::instance()->getUserInfo(session, m_oa.url("/oa/user/info?" + inUrl), 1);
    ConversationList::instance()->getConversationList(
        session, m_oa.url("/test/blob/10/held?gate=log&" + inUrl));
    // Each abort makes the list object fail and try again, so the messages about errors and
    // repeats are captured too.
    for (int attempt = 0; attempt <= ConversationList::kMaxRepeats; ++attempt)
        QVERIFY(abortRunningReply(ConversationList::instance()));
    QTest::qWait(ConversationList::kRepeatPauseMs * 2);
    QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 20000);
    m_oa.release(QStringLiteral("log"));

    qInstallMessageHandler(previous);
    g_logLines = nullptr;
    // An empty capture would pass the loop below without having checked anything.
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines)
        QVERIFY2(!line.contains(session), qPrintable(line));
}

QTEST_MAIN(TestOaClient)
#include "tst_oaclient.moc"
