#include "oaclient/chatgetuserinfo.h"
#include "oaclient/chatmessagefromserver.h"
#include "oaclient/chatmessagetoserver.h"
#include "oaclient/conversationlist.h"
#include "oaclient/logoutwebserver.h"
#include "oaclient/oanetworkmanager.h"
#include "tests/support/rawhttpserver.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using TestSupport::RawHttpServer;

enum Kind { UserInfo, Messages, Upload, Logout, Conversations };

// One of the objects that send the scene's session id, and a way to send through it.
struct Sender
{
    std::unique_ptr<QObject> object;
    void send(Kind kind, const QString &url, const QString &id)
    {
        switch (kind) {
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
    }
    return sender;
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

    // A Set-Cookie of the OA host (a balancer's id, a fixated session) changes nothing:
    // the next request carries exactly the session id the scene gave.
    void cookieIsExactlyTheScenes_data() { addKinds(); }
    void cookieIsExactlyTheScenes()
    {
        QFETCH(int, kind);
        m_server.answer("/one", RawHttpServer::plain("HTTP/1.1 200 OK", "{\"flag\":true}",
                                                     "Set-Cookie: JSESSIONID1=fixated; Path=/\r\n"
                                                     "Set-Cookie: SERVERID=lb1; Path=/\r\n"));
        m_server.answer("/two", RawHttpServer::plain("HTTP/1.1 200 OK", "{\"flag\":true}"));
        Sender sender = makeSender(Kind(kind));
        sender.send(Kind(kind), m_server.url("/one"), "user-session");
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
        const QByteArray body(int(OaNetworkManager::answerLimit()) + 4 * 1024 * 1024, 'm');
        m_server.answer("/big", announced ? RawHttpServer::plain("HTTP/1.1 200 OK", body)
                                          : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
        ChatMessageFromServer messages;
        QSignalSpy answered(&messages, &ChatMessageFromServer::sigReplyMessage);
        messages.getMsgServer("s", m_server.url("/big"));
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 20000);
        QCOMPARE(answered.at(0).at(0).toString(), QString());
    }

private:
    RawHttpServer m_server;
};

QTEST_GUILESS_MAIN(TestHostileServer)
#include "tst_hostileserver.moc"
