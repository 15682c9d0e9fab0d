#include "oaclient/chatgetuserinfo.h"
#include "oaclient/chatmessagefromserver.h"
#include "oaclient/chatmessagetoserver.h"
#include "oaclient/conversationlist.h"
#include "oaclient/getclientversion.h"
#include "oaclient/loginwebserver.h"
#include "oaclient/logoutwebserver.h"
#include "oaclient/oanetworkmanager.h"
#include "oaclient/requestpolicy.h"
#include "tests/support/rawhttpserver.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using TestSupport::RawHttpServer;

enum Kind { UserInfo, Messages, Upload, Logout, Conversations, Version, SignIn };

const int kProgramDeadlineMs = RequestPolicy::textDeadlineMs();

// What the scene hears of a request that brought no answer.
const QString kFailed = QStringLiteral("<failed>");

// An answer every kind of request would take as a success: a signed-in user, a flag true
// for the sign-out, a version record.
const QByteArray kGoodBody = R"({"flag":true,"sessionId":"S","object":{"userId":"1",)"
                             R"("softVersionPCNO":"9.9","pcfilePath":"http://127.0.0.1/p.deb"}})";

// A head of a million header lines, its answer otherwise good.
QByteArray floodedHead()
{
    QByteArray raw = "HTTP/1.1 200 OK\r\n";
    raw.reserve(13 * 1000 * 1000);
    for (int i = 0; i < 1000 * 1000; ++i)
        raw += "X-Flood: 1\r\n";
    return raw + "Content-Length: " + QByteArray::number(kGoodBody.size()) + "\r\n\r\n" + kGoodBody;
}

// One of the objects that send the OA text requests, and a way to send through it.
struct Sender
{
    std::unique_ptr<QObject> object;
    // What the object reports: its answer signal, and for the version check its error.
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> errors;
    void send(Kind kind, const QString &url, const QString &id)
    {
        switch (kind) {
        case Version:
            static_cast<GetClientversion *>(object.get())->getClientversionfromSever(url);
            break;
        case SignIn:
            static_cast<LoginWebServer *>(object.get())->loginWebServer(url);
            break;
        case UserInfo:
            static_cast<ChatGetUserInfo *>(object.get())->getUserInfo(id, url, 1);
            break;
        case Messages:
            static_cast<ChatMessageFromServer *>(object.get())->getMsgServer(id, url);
            break;
        case Upload:
            static_cast<ChatMessageToServer *>(object.get())->sendMsgServer(id, url);
            break;
        case Logout:
            static_cast<LogoutWebServer *>(object.get())->logoutServer(url, id, 1);
            break;
        case Conversations:
            static_cast<ConversationList *>(object.get())->getConversationList(id, url);
            break;
        }
    }
    // Waits until the object's manager has handed over its next finished reply.
    bool waitForReply()
    {
        auto *manager = object->findChild<QNetworkAccessManager *>();
        if (!manager)
            return false;
        QSignalSpy finished(manager, &QNetworkAccessManager::finished);
        return finished.wait(20000);
    }
    // Sends and waits for what the scene hears: the answer text (the version for the version
    // check), or kFailed for an empty text, a version error or a sign-out's silence.
    QString outcome(Kind kind, const QString &url)
    {
        send(kind, url, QStringLiteral("s"));
        if (!waitForReply())
            return QStringLiteral("<no end>");
        if (kind == Logout)
            return answers->isEmpty() ? kFailed : answers->first().at(0).toString();
        const bool heard = QTest::qWaitFor(
            [this]() { return !answers->isEmpty() || (errors && !errors->isEmpty()); }, 5000);
        if (!heard)
            return QStringLiteral("<silence>");
        if (answers->count() + (errors ? errors->count() : 0) != 1)
            return QStringLiteral("<more than one report>");
        if (errors && !errors->isEmpty())
            return kFailed;
        const QString text = answers->first().at(0).toString();
        return text.isEmpty() ? kFailed : text;
    }
};

Sender makeSender(Kind kind)
{
    Sender sender;
    switch (kind) {
    case UserInfo:
        sender.object = std::make_unique<ChatGetUserInfo>();
        break;
    case Messages:
        sender.object = std::make_unique<ChatMessageFromServer>();
        break;
    case Upload:
        sender.object = std::make_unique<ChatMessageToServer>();
        break;
    case Logout:
        sender.object = std::make_unique<LogoutWebServer>();
        break;
    case Conversations:
        sender.object = std::make_unique<ConversationList>();
        break;
    case Version:
        sender.object = std::make_unique<GetClientversion>();
        break;
    case SignIn:
        sender.object = std::make_unique<LoginWebServer>();
        break;
    }
    QObject *object = sender.object.get();
    if (kind == Version) {
        sender.answers =
            std::make_unique<QSignalSpy>(object, SIGNAL(sigGetVersionSuccess(QString, QString)));
        sender.errors = std::make_unique<QSignalSpy>(object, SIGNAL(sigGetVersionErr()));
    } else if (kind == UserInfo || kind == Logout) {
        sender.answers =
            std::make_unique<QSignalSpy>(object, SIGNAL(sigReplyMessage(QString, int)));
    } else {
        sender.answers = std::make_unique<QSignalSpy>(object, SIGNAL(sigReplyMessage(QString)));
    }
    return sender;
}

const Kind kTextRequests[] = {SignIn, Version, UserInfo, Messages, Upload, Logout, Conversations};
const char *const kTextRequestNames[] = {"sign-in",        "version",  "user info",    "messages",
                                         "message upload", "sign-out", "conversations"};

// The answer the scene should hear for kGoodBody.
QString goodOutcome(Kind kind)
{
    return kind == Version ? QStringLiteral("9.9") : QString::fromUtf8(kGoodBody);
}

void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("user info") << int(UserInfo);
    QTest::newRow("messages") << int(Messages);
    QTest::newRow("message upload") << int(Upload);
    QTest::newRow("sign-out") << int(Logout);
    QTest::newRow("conversations") << int(Conversations);
}

} // namespace

// The OA text requests against a server that answers as no honest server does.
class TestHostileServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_server.listen()); }
    void init() { m_server.clear(); }
    void cleanup() { RequestPolicy::setTextDeadlineMs(kProgramDeadlineMs); }

    // A Set-Cookie of the OA host (a balancer's id, a fixated session) changes nothing:
    // the next request carries exactly the session id the scene gave.
    void cookieIsExactlyTheScenes_data() { addKinds(); }
    void cookieIsExactlyTheScenes()
    {
        QFETCH(int, kind);
        // The first cookie has the name of the session cookie with another value, the second a
        // name of its own. Both are valid for the whole host, so a client that stored them would
        // send them to /two.
        m_server.answer("/one", RawHttpServer::plain("HTTP/1.1 200 OK", "{\"flag\":true}",
                                                     "Set-Cookie: JSESSIONID1=fixated; Path=/\r\n"
                                                     "Set-Cookie: SERVERID=lb1; Path=/\r\n"));
        m_server.answer("/two", RawHttpServer::plain("HTTP/1.1 200 OK", "{\"flag\":true}"));
        Sender sender = makeSender(Kind(kind));
        sender.send(Kind(kind), m_server.url("/one"), "user-session");
        // The first reply has to be handled before the second request goes out, or its cookies
        // could not have had an effect yet.
        QVERIFY(sender.waitForReply());
        sender.send(Kind(kind), m_server.url("/two"), "user-session");
        QTRY_COMPARE(m_server.requests().size(), 2);
        QCOMPARE(m_server.cookiesOf(0), QList<QByteArray>{"JSESSIONID1=user-session"});
        QCOMPARE(m_server.cookiesOf(1), QList<QByteArray>{"JSESSIONID1=user-session"});
    }

    // A session id with a line break would end the cookie header and start headers of its
    // own, one with a ';' or ',' cookies of its own: the request fails as a failed request
    // does, and nothing reaches the server.
    void lineBreakInTheIdIsRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        const QString evil[] = {"abc\r\nX-Injected: 1",
                                "abc\nX-Injected: 1",
                                "abc\rX: 1",
                                QString("abc") + QChar(0) + "def",
                                "abc; admin=1",
                                "abc,admin=1"};
        const char *names[] = {"CR LF", "LF", "CR", "zero", "semicolon", "comma"};
        for (int i = 0; i < 6; ++i) {
            QTest::newRow(QByteArray("user info, ").append(names[i]).constData())
                << int(UserInfo) << evil[i];
            QTest::newRow(QByteArray("message upload, ").append(names[i]).constData())
                << int(Upload) << evil[i];
        }
    }
    void lineBreakInTheIdIsRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, id);
        m_server.answer("/x", RawHttpServer::plain("HTTP/1.1 200 OK", "{}"));
        Sender sender = makeSender(Kind(kind));
        QSignalSpy answered(sender.object.get(), SIGNAL(sigReplyMessage(QString, int)));
        QSignalSpy answeredText(sender.object.get(), SIGNAL(sigReplyMessage(QString)));
        sender.send(Kind(kind), m_server.url("/x"), id);
        QVERIFY(sender.waitForReply());
        QCOMPARE(answered.count() + answeredText.count(), 1);
        const QList<QVariant> arguments =
            answered.isEmpty() ? answeredText.takeFirst() : answered.takeFirst();
        QCOMPARE(arguments.at(0).toString(), QString());
        QCOMPARE(m_server.requests().size(), 0);
    }

    // An answer larger than any real one is not read whole: the request counts as failed.
    void oversizedAnswerFails_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("with its length") << true;
        QTest::newRow("until the close") << false;
    }
    void oversizedAnswerFails()
    {
        QFETCH(bool, announced);
        // 4 MiB above the limit. In the first row the size is known from the header; in the second
        // the body simply runs until the connection closes, so the limit must also hold while
        // bytes arrive.
        const QByteArray body(int(OaNetworkManager::answerLimit()) + 4 * 1024 * 1024, 'm');
        m_server.answer("/big", announced ? RawHttpServer::plain("HTTP/1.1 200 OK", body)
                                          : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
        ChatMessageFromServer messages;
        QSignalSpy answered(&messages, &ChatMessageFromServer::sigReplyMessage);
        messages.getMsgServer("s", m_server.url("/big"));
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 20000);
        QCOMPARE(answered.at(0).at(0).toString(), QString());
    }

    // Only a complete answer with a 2xx status is an answer; a body cut short, broken
    // framing or an error status is a failure, whatever the body says.
    void brokenAnswersFail_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("answer");
        const QByteArray body = kGoodBody;
        const struct
        {
            const char *name;
            QByteArray raw;
            bool answer;
        } answers[] = {
            {"complete", RawHttpServer::plain("HTTP/1.1 200 OK", body), true},
            {"chunked",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                 QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n",
             true},
            {"shorter than its length",
             "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size() + 50) +
                 "\r\n\r\n" + body,
             false},
            {"chunk cut short",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                 QByteArray::number(body.size() + 50, 16) + "\r\n" + body,
             false},
            {"chunk size fffffffffffffff",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffff\r\n" + body,
             false},
            {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n" + body, false},
            {"500", RawHttpServer::plain("HTTP/1.1 500 Internal Server Error", body), false},
            {"503", RawHttpServer::plain("HTTP/1.1 503 Service Unavailable", body), false},
        };
        for (int k = 0; k < 7; ++k) {
            for (const auto &answer : answers)
                QTest::addRow("%s, %s", kTextRequestNames[k], answer.name)
                    << int(kTextRequests[k]) << answer.raw << answer.answer;
        }
    }
    void brokenAnswersFail()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, raw);
        QFETCH(bool, answer);
        m_server.answer("/a", raw);
        Sender sender = makeSender(Kind(kind));
        QCOMPARE(sender.outcome(Kind(kind), m_server.url("/a")),
                 answer ? goodOutcome(Kind(kind)) : kFailed);
    }

    // A server that sends nothing, or too little too slowly to ever finish, keeps no
    // request alive past its deadline.
    void slowAnswersEndAtTheDeadline_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("slowness");
        const char *const kinds[] = {"silent", "trickle", "endless 100 Continue"};
        for (int k = 0; k < 7; ++k) {
            for (int s = 0; s < 3; ++s)
                QTest::addRow("%s, %s", kTextRequestNames[k], kinds[s])
                    << int(kTextRequests[k]) << s;
        }
    }
    void slowAnswersEndAtTheDeadline()
    {
        QFETCH(int, kind);
        QFETCH(int, slowness);
        const QByteArray good = RawHttpServer::plain("HTTP/1.1 200 OK", kGoodBody);
        if (slowness == 0)
            m_server.answer("/slow", QByteArray(), RawHttpServer::Ending::Hold);
        else if (slowness == 1)
            // Each byte well within any idle limit, the whole far beyond the deadline.
            m_server.trickle("/slow", good, 100);
        else
            m_server.repeat("/slow", "HTTP/1.1 100 Continue\r\n\r\n", 100);
        // Short, so the test need not wait as long as the program would.
        RequestPolicy::setTextDeadlineMs(1000);
        Sender sender = makeSender(Kind(kind));
        QCOMPARE(sender.outcome(Kind(kind), m_server.url("/slow")), kFailed);
    }

    // A head of a million lines is refused once it outgrows its bound, and the thread that
    // reads it goes on serving its other events meanwhile.
    void headerFloodFailsAndTheThreadGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < 7; ++k)
            QTest::newRow(kTextRequestNames[k]) << int(kTextRequests[k]);
    }
    void headerFloodFailsAndTheThreadGoesOn()
    {
        QFETCH(int, kind);
        static const QByteArray flood = floodedHead();
        m_server.answer("/flood", flood, RawHttpServer::Ending::Hold);
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&ticks]() { ++ticks; });
        beat.start(0);
        Sender sender = makeSender(Kind(kind));
        QCOMPARE(sender.outcome(Kind(kind), m_server.url("/flood")), kFailed);
        QVERIFY(ticks > 0);
    }

private:
    RawHttpServer m_server;
};

QTEST_GUILESS_MAIN(TestHostileServer)
#include "tst_hostileserver.moc"
