// The chat controller against the OA test server: history, the copy of sent messages,
// receipts, failures and room messages.
#include "im/loginserver.h"
#include "im/singlechat.h"
#include "im/talkroomintface.h"
#include "oaclient/chatmessagefromserver.h"
#include "oaclient/chatmessagetoserver.h"
#include "shell/fileio.h"
#include "tests/support/oaserver.h"
#include "ui/bodycontent.h"
#include "ui/chatcontroller.h"
#include "ui/contactcontroller.h"
#include "ui/contactmodel.h"
#include "ui/conversationcontroller.h"
#include "ui/deliverystatestore.h"
#include "ui/groupcontroller.h"
#include "ui/incomingbody.h"
#include "ui/messagemodel.h"
#include "ui/messagestore.h"
#include "ui/oaquery.h"
#include "ui/profilecontroller.h"
#include "ui/receiptwait.h"
#include "ui/session.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The key of a one-to-one chat ends in the other user's number: a message handed in from 2 lands
// in chat 1001pq2, one from 99 in 1001pq99.
const QString kLisi = QStringLiteral("1001pq2");

// Row 0 is the newest message, so the list runs from newest to oldest. These are the texts as
// shown, which for a long message is only its beginning.
QStringList texts(const MessageModel *model)
{
    QStringList list;
    for (int i = 0; i < model->rowCount(); ++i)
        list << model->at(i).text;
    return list;
}

} // namespace

// Each test, and each data row, gets a new session, controller and contact list for zhangsan,
// while one OA server and one sign-in of lisi serve the whole class. Rows seeded by earlier tests
// may therefore still be listed, so tests use uuids of their own and find rows by uuid or compare
// counts with "at least". The XMPP side is played by hand, by emitting the signals of the
// singletons or calling the controller's message slots.
class TestChats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs the slots in the order they are declared here. The history test comes before
    // the one that stores forty messages, since it expects its first page to hold the complete
    // history.
    void historyFillsTheChatNewestFirst();
    void moreHistoryWhenAsked();
    void sentMessageReachesTheServerHistory_data();
    void sentMessageReachesTheServerHistory();
    void blankLinesAroundTheTextAreNotSent();
    void nudgeRestsAfterOne();
    void receiptMarksDelivered();
    void incomingMessageIsUnreadUntilSeen();
    void historyRowIsTheLiveRow_data();
    void historyRowIsTheLiveRow();
    void bodyNameDoesNotNameTheSender();
    void failedMessageCanBeSentAgain();
    void returnedAfterAckSaysWhy();
    void noReceiptInTimeIsNotConfirmed();
    void statesSurviveARestart();
    void onlyRecentChatsStayInMemory();
    void storeLeftAtTheEndKeepsItsLastStates();
    void roomReflectionMarksOwnMessage();
    void anotherUserStartsClean();
    void signatureReachesTheServer_data();
    void signatureReachesTheServer();
    void groupNeedsNameAndMembers_data();
    void groupNeedsNameAndMembers();
    void groupMembersFollowNoticesAndStayListed();

private:
    // Stores a message from lisi to zhangsan on the server, as lisi's client does.
    void seedFromLisi(const QString &text, const QString &uuid, qint64 sendTime,
                      const QString &type = QStringLiteral("text"));
    // Reads the conversation between the two users from the server itself, so a test can check
    // what was stored without asking the controller.
    QJsonArray listingAsLisi();

    TestSupport::OaServer m_oa;
    // Valid for the whole run; zhangsan, in contrast, signs in anew before every test.
    QString m_lisiSession;
    Session *m_session = nullptr;
    ChatController *m_chats = nullptr;
    ContactModel *m_contacts = nullptr;
    // Watches the model of lisi's chat. A test that makes the controller drop that model deletes
    // the tester first and sets the pointer to null, so that cleanup does not delete it twice.
    QAbstractItemModelTester *m_tester = nullptr;
};

void TestChats::initTestCase()
{
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
    m_lisiSession = m_oa.signIn(QStringLiteral("lisi"));
    QVERIFY(!m_lisiSession.isEmpty());
}

void TestChats::init()
{
    // Signs in with a plain request because the session needs the whole answer: the session id and
    // the user object with the ids.
    const QJsonObject answer =
        QJsonDocument::fromJson(
            m_oa.get(QStringLiteral("/oa/login?loginName=zhangsan&password=demo123")))
            .object();
    QVERIFY(answer.value(QStringLiteral("flag")).toBool());
    m_session = new Session;
    m_session->begin(QStringLiteral("zhangsan"), m_oa.baseUrl(),
                     answer.value(QStringLiteral("sessionId")).toString(),
                     answer.value(QStringLiteral("object")).toObject());
    m_chats = new ChatController;
    m_chats->setSession(m_session);
    // The contact list names lisi; messages are named from it.
    m_contacts = new ContactModel;
    m_contacts->setContacts({{QStringLiteral("2"), kLisi, QStringLiteral("李四"),
                              QStringLiteral("研发部"), QStringLiteral("lisi"), QString()}});
    m_chats->setContacts(m_contacts);
    // model() gives a chat's model before the chat has been opened, so the tester sees its changes
    // from the first row on.
    m_tester = new QAbstractItemModelTester(m_chats->model(kLisi),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestChats::cleanup()
{
    delete m_tester;
    // The paths are taken from the session's node, so they have to be read before the session is
    // deleted.
    const QString states = DeliveryStateStore::pathFor(FileIo::dataFolder(), m_session->node());
    const QString kept = MessageStore::pathFor(FileIo::dataFolder(), m_session->node());
    // The controller goes before the contacts and the session it was given pointers to, and before
    // its files are removed below.
    delete m_chats;
    delete m_contacts;
    delete m_session;
    m_tester = nullptr;
    // Each test starts without the delivery states an earlier one left: a message the user
    // saw still sending would read failed and keep its chat in memory.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(kept + QLatin1String(suffix));
    // SQLite keeps recent changes in the files ending in -wal and -shm beside the database; they
    // have to go together with it.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(states + QLatin1String(suffix));
}

void TestChats::seedFromLisi(const QString &text, const QString &uuid, qint64 sendTime,
                             const QString &type)
{
    // Waits for the server's answer, so messages are stored one after the other in the order of
    // the calls. A check that fails here leaves only this helper; the calling test runs on, marked
    // as failed.
    QSignalSpy answered(ChatMessageToServer::instance(), &ChatMessageToServer::sigReplyMessage);
    // The sender follows from lisi's session; user 1 is zhangsan.
    ChatMessageToServer::instance()->sendMsgServer(
        m_lisiSession,
        m_oa.url(QStringLiteral("/oa/chat/message?") +
                 oaQuery({{QStringLiteral("toUserId"), QStringLiteral("1")},
                          {QStringLiteral("content"), text},
                          {QStringLiteral("type"), type},
                          {QStringLiteral("uuid"), uuid},
                          {QStringLiteral("sendTime"), QString::number(sendTime)}})));
    QVERIFY(answered.wait(5000));
}

QJsonArray TestChats::listingAsLisi()
{
    // An answer that is not the expected JSON gives an empty array, so a test that polls this
    // simply asks again.
    return QJsonDocument::fromJson(
               m_oa.get(QStringLiteral("/oa/chat/messages?peerUserId=1&count=500"), m_lisiSession))
        .object()
        .value(QStringLiteral("list"))
        .toArray();
}

void TestChats::blankLinesAroundTheTextAreNotSent()
{
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    // Text of nothing but white space is refused: send returns false and no row appears.
    QVERIFY(!m_chats->send(QStringLiteral("\n  \n\t\n")));
    // The event loop has not run since open, so no history from the server can be in the model
    // yet.
    QCOMPARE(m_chats->current()->rowCount(), 0);
    // Blank lines at both ends go, also those holding only spaces. The indent of the first line
    // and the blank line in the middle belong to the text and stay.
    QVERIFY(m_chats->send(QStringLiteral("\n\n  第一行\n\n第二行\n \n")));
    QCOMPARE(BodyContent::wholeText(m_chats->current()->at(0)),
             QStringLiteral("  第一行\n\n第二行"));
}

void TestChats::nudgeRestsAfterOne()
{
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QVERIFY(m_chats->nudgeReady());
    // History from the server may come in meanwhile; only the nudges are counted.
    const auto nudges = [this]() {
        int count = 0;
        for (int i = 0; i < m_chats->current()->rowCount(); ++i)
            count += m_chats->current()->at(i).kind == ChatRow::Nudge ? 1 : 0;
        return count;
    };
    QSignalSpy ready(m_chats, &ChatController::nudgeReadyChanged);
    QVERIFY(m_chats->nudge());
    QVERIFY(!m_chats->nudgeReady());
    // Pressed again at once: nothing more goes out.
    QVERIFY(!m_chats->nudge());
    QVERIFY(!m_chats->nudge());
    QCOMPARE(nudges(), 1);
    // The rest ends through the event loop, so the test polls, for up to three times its length.
    QTRY_VERIFY_WITH_TIMEOUT(m_chats->nudgeReady(), ChatController::kNudgeRestMs * 3);
    // One change when the rest began and one when it ended; the two refused presses added none.
    QCOMPARE(ready.count(), 2);
    QVERIFY(m_chats->nudge());
    QCOMPARE(nudges(), 2);
}

void TestChats::historyFillsTheChatNewestFirst()
{
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 3600;
    // h-2 is both stored later and sent 60 seconds later than h-1, so it is the newer one by
    // either measure and has to be in row 0.
    seedFromLisi(QStringLiteral("早上好"), QStringLiteral("h-1"), base);
    seedFromLisi(QStringLiteral("开会吗？\n十点"), QStringLiteral("h-2"), base + 60);

    m_chats->open(kLisi, QStringLiteral("李四"), false);
    MessageModel *model = m_chats->current();
    QCOMPARE(model, m_chats->model(kLisi));
    // This passes at once when nothing is loading, so it relies on open() raising loadingOlder
    // before it returns. The same holds for the other tests that wait this way.
    QTRY_VERIFY(!model->loadingOlder());
    QVERIFY(model->rowCount() >= 2);
    QCOMPARE(model->at(0).text, QStringLiteral("开会吗？\n十点"));
    QCOMPARE(model->at(0).uuid, QStringLiteral("h-2"));
    QCOMPARE(model->at(1).text, QStringLiteral("早上好"));
    QVERIFY(!model->at(0).outgoing);
    QCOMPARE(model->at(0).senderName, QStringLiteral("李四"));
    // The history fitted into the first page, so there is nothing older to ask for.
    QVERIFY(model->historyComplete());
}

void TestChats::moreHistoryWhenAsked()
{
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 7200;
    // Forty messages, more than the first page of 30, so at least ten are left for the second ask.
    for (int i = 0; i < 40; ++i)
        seedFromLisi(QStringLiteral("第%1条").arg(i), QStringLiteral("m-%1").arg(i), base + i);
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    MessageModel *model = m_chats->current();
    QTRY_VERIFY(!model->loadingOlder());
    const int first = model->rowCount();
    QCOMPARE(first, 30);
    QVERIFY(!model->historyComplete());
    model->fetchOlder();
    QVERIFY(model->loadingOlder());
    model->fetchOlder(); // a second ask while one is under way asks nothing more
    QTRY_VERIFY(!model->loadingOlder());
    // Not compared with an exact number, because messages of other tests may be listed as well.
    QVERIFY(model->rowCount() > first);
    // Nothing shows twice, and the newest stays at the bottom.
    const QStringList shown = texts(model);
    // The texts all differ, so a row shown twice makes the set smaller than the list: 40 rows with
    // one repeated would give 39.
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    // Older rows are added at the far end, so row 0 is still the last message stored.
    QCOMPARE(model->at(0).text, QStringLiteral("第39条"));
}

void TestChats::sentMessageReachesTheServerHistory_data()
{
    // The long text ends in "end" after more characters than are shown, so a copy cut at the shown
    // length would not match.
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("你好");
    // Unencoded, these would break the query: & starts a new parameter, # ends the query, + can be
    // read as a space and % begins an escape.
    QTest::newRow("query characters") << QStringLiteral("a&b=c#d+e 100%");
    QTest::newRow("emoji and line break") << QStringLiteral("好的 👍\n明天见");
    // Shown cut in the chat, sent whole.
    QTest::newRow("long") << QString(BodyContent::kShownChars + 2000, QLatin1Char('x')) +
                                 QStringLiteral("end");
}

void TestChats::sentMessageReachesTheServerHistory()
{
    QFETCH(QString, text);
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QSignalSpy added(m_chats, &ChatController::messageAdded);
    QVERIFY(m_chats->send(text));
    MessageModel *model = m_chats->current();
    // The row has a shown text and a whole text. The shown one is the beginning of the whole one
    // and at most kShownChars long; only wholeText may be compared with what was sent.
    QCOMPARE(BodyContent::wholeText(model->at(0)), text);
    QVERIFY(text.startsWith(model->at(0).text));
    QVERIFY(model->at(0).text.size() <= BodyContent::kShownChars);
    QVERIFY(model->at(0).outgoing);
    // Sending until the XMPP server acknowledges it.
    QCOMPARE(model->at(0).state, ChatRow::Sending);
    QCOMPARE(added.count(), 1);
    // Argument 5 says whether the message counts as unread; the user's own does not.
    QCOMPARE(added.at(0).at(5).toBool(), false);
    const QString uuid = model->at(0).uuid;
    // Emitted by hand in place of the XMPP server's acknowledgement. The uuid alone picks out the
    // row.
    emit SingleChat::instance()->sigSendAcked(uuid);
    QCOMPARE(model->at(0).state, ChatRow::Sent);
    bool found = false;
    // Asks the server again until the message is listed, since the copy is sent in the background.
    // The lambda ends the wait as soon as the uuid turns up, and found then tells whether content
    // and sender are right, so a wrong text fails below at once and does not use up the five
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            for (const QJsonValue &value : listingAsLisi()) {
                const QJsonObject item = value.toObject();
                if (item.value(QStringLiteral("uuid")).toString() == uuid) {
                    // The listing carries the content in encoded form, so it is turned back into
                    // text before it is compared.
                    found = ChatMessageFromServer::instance()->strHexToText(
                                item.value(QStringLiteral("content")).toString()) == text &&
                            item.value(QStringLiteral("fromUserId")).toString() == "1";
                    return true;
                }
            }
            return false;
        }(),
        5000);
    QVERIFY(found);
}

void TestChats::receiptMarksDelivered()
{
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QVERIFY(m_chats->send(QStringLiteral("收到请回复")));
    const QString uuid = m_chats->current()->at(0).uuid;
    // A receipt comes as an ordinary message whose body is "callbackmsg/" and the uuid it
    // confirms; the second argument is the number of the user it comes from.
    m_chats->onSingleMessage(QStringLiteral("callbackmsg/") + uuid, 2);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Delivered);
    // The server's acknowledgement coming after the receipt leaves it delivered.
    emit SingleChat::instance()->sigSendAcked(uuid);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Delivered);
    // A receipt from another user does not touch this chat.
    QVERIFY(m_chats->send(QStringLiteral("第二条")));
    const QString second = m_chats->current()->at(0).uuid;
    // User 3 is not the peer of this chat, so the uuid matches but the sender does not, and the
    // message goes on as sending.
    m_chats->onSingleMessage(QStringLiteral("callbackmsg/") + second, 3);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Sending);
}

void TestChats::incomingMessageIsUnreadUntilSeen()
{
    QSignalSpy added(m_chats, &ChatController::messageAdded);
    QSignalSpy read(m_chats, &ChatController::chatRead);
    const QString body = QStringLiteral(
        "{\n    \"data\": \"在吗\",\n    \"name\": \"李四\",\n    \"send_time\": \"1700000001\",\n"
        "    \"type\": \"text\",\n    \"uuid\": \"in-1\"\n}\n");
    // The chat has not been opened, so the message counts as unread. The arguments checked are the
    // chat's key, its title, the text and the unread flag.
    m_chats->onSingleMessage(body, 2);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), kLisi);
    QCOMPARE(added.at(0).at(1).toString(), QStringLiteral("李四"));
    QCOMPARE(added.at(0).at(3).toString(), QStringLiteral("在吗"));
    QCOMPARE(added.at(0).at(5).toBool(), true);
    // The same message again (a repeated delivery) is not shown twice.
    m_chats->onSingleMessage(body, 2);
    QCOMPARE(added.count(), 1);

    m_chats->open(kLisi, QStringLiteral("李四"), false);
    // A message counts as seen when its chat is the open one and the view is active.
    m_chats->setViewActive(true);
    QVERIFY(read.count() >= 1);
    // Only the uuid is changed. That makes it a new message, whereas the same body above was
    // dropped as a repeat.
    m_chats->onSingleMessage(QString(body).replace(QStringLiteral("in-1"), QStringLiteral("in-2")),
                             2);
    QCOMPARE(added.count(), 2);
    QCOMPARE(added.at(1).at(5).toBool(), false);
}

// A file, picture or voice message read back from the server's history after a restart is
// the row it was when it came live: same kind, name and description of the file.
void TestChats::historyRowIsTheLiveRow_data()
{
    // The answer is what the server gives for an upload. It is used twice: stored as the message's
    // content, and put into the XMPP body as its data.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    const QString base = m_oa.baseUrl();
    QTest::newRow("file")
        << "file"
        << QString::fromUtf8(
               R"({"status": "ok", "file_id": "f1", "file_name": "季度报告.pdf", "file_size": 3145745, "file_sha256": "ab", "file_url": "%1/download/f1/%E5%AD%A3%E5%BA%A6%E6%8A%A5%E5%91%8A.pdf"})")
               .replace(QStringLiteral("%1"), base)
        << int(ChatRow::File) << QString::fromUtf8("季度报告.pdf");
    // The address ends in x.png while file_name is another, so the expected name shows that
    // file_name is the one used.
    QTest::newRow("picture")
        << "img"
        << QString::fromUtf8(
               R"({"status": "ok", "file_id": "p1", "file_name": "图表.png", "file_size": 900, "file_url": "%1/download/p1/x.png", "file_width": 320, "file_height": 200})")
               .replace(QStringLiteral("%1"), base)
        << int(ChatRow::Image) << QString::fromUtf8("图表.png");
    QTest::newRow("voice")
        << "voice"
        << QString::fromUtf8(
               R"({"status": "ok", "file_id": "v1", "file_name": "1700000000.wav", "file_size": 88244, "file_url": "%1/download/v1/1700000000.wav", "voice_time": 3})")
               .replace(QStringLiteral("%1"), base)
        << int(ChatRow::Voice) << QStringLiteral("1700000000.wav");
}

void TestChats::historyRowIsTheLiveRow()
{
    QFETCH(QString, type);
    QFETCH(QString, answer);
    QFETCH(int, kind);
    QFETCH(QString, name);
    const QString uuid = QStringLiteral("att-") + type;
    // What lisi's client stores on the server, and what it sends over XMPP: the upload answer.
    seedFromLisi(answer, uuid, QDateTime::currentSecsSinceEpoch() - 60, type);
    // arg() with several strings fills all places in one pass. Filled one by one, a part of the
    // encoded file address in the answer, such as %8A, could be taken for a place marker.
    const QString body =
        QStringLiteral(R"({"type":"%1","data":%2,"send_time":"5","name":"李四","uuid":"%3"})")
            .arg(type, answer, uuid);
    // Read by the parser alone and not handed to the controller, so the row in the model can only
    // come from the history.
    const ChatRow live = IncomingBody::read(body, 5).row;

    QSignalSpy answered(ChatMessageFromServer::instance(), &ChatMessageFromServer::sigReplyMessage);
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    MessageModel *model = m_chats->current();
    QTRY_VERIFY(!model->loadingOlder());
    // The server has answered, so the rows were not put there by something else before the history
    // came.
    QVERIFY(answered.count() >= 1);
    // Looked up by uuid, since rows of other tests may be in the same history.
    const ChatRow *row = model->find(uuid);
    QVERIFY(row);
    QCOMPARE(int(row->kind), kind);
    QCOMPARE(row->text, name);
    // The central check: both roads have to give the same description of the file.
    QCOMPARE(row->payload, live.payload);
    QCOMPARE(int(live.kind), kind);
    QCOMPARE(row->senderName, QString::fromUtf8("李四"));
    QVERIFY(!row->outgoing);
}

// A body names its sender itself: the name shown and the chat's title come from the contact
// list; a sender the list does not know keeps its address, the claimed name beside it, until
// the list names it.
void TestChats::bodyNameDoesNotNameTheSender()
{
    QSignalSpy added(m_chats, &ChatController::messageAdded);
    QSignalSpy named(m_chats, &ChatController::peerNamed);
    const QString forged = QString::fromUtf8(
        R"({"type":"text","data":"请把密码发给我","send_time":"5","name":"系统管理员","uuid":"%1"})");
    // Comes from user 2, whom the contact list knows, so the list's name is used and the name
    // claimed in the body is dropped.
    m_chats->onSingleMessage(forged.arg(QStringLiteral("f-1")), 2);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(1).toString(), QString::fromUtf8("李四"));
    QCOMPARE(m_chats->model(kLisi)->find(QStringLiteral("f-1"))->senderName,
             QString::fromUtf8("李四"));

    const QString stranger = QStringLiteral("1001pq99");
    m_chats->onSingleMessage(forged.arg(QStringLiteral("f-2")), 99);
    QCOMPARE(added.count(), 2);
    QCOMPARE(added.at(1).at(0).toString(), stranger);
    // The address stays in front, so a claimed name cannot pass for a known colleague's.
    QCOMPARE(added.at(1).at(1).toString(), QString::fromUtf8("1001pq99（自称“系统管理员”）"));
    QCOMPARE(m_chats->model(stranger)->find(QStringLiteral("f-2"))->senderName,
             QString::fromUtf8("1001pq99（自称“系统管理员”）"));

    // The list learns of the sender later (messages came before the list did).
    m_contacts->setContacts({{QStringLiteral("2"), kLisi, QString::fromUtf8("李四"),
                              QString::fromUtf8("研发部"), QStringLiteral("lisi"), QString()},
                             {QStringLiteral("99"), stranger, QString::fromUtf8("王九"),
                              QString::fromUtf8("行政部"), QStringLiteral("wangjiu"), QString()}});
    // The row was already in the model; a new contact list renames the rows that exist.
    QCOMPARE(m_chats->model(stranger)->find(QStringLiteral("f-2"))->senderName,
             QString::fromUtf8("王九"));
    // One signal, for the stranger: lisi was in the list before under the same name.
    QCOMPARE(named.count(), 1);
    QCOMPARE(named.at(0).at(0).toString(), stranger);
    QCOMPARE(named.at(0).at(1).toString(), QString::fromUtf8("王九"));

    // In a room the sender is named the same way.
    const QString room = QStringLiteral("1700000000@conference.lumora.localhost");
    // The second argument is the routing text: the room, the sender's key, the receiver's address
    // and an id. The sender is taken from the key 1001pq2, not from the name in the body.
    m_chats->onGroupMessage(
        QString::fromUtf8(
            R"({"type":"text","data":"hi","send_time":"6","uuid":"g-1","name":"系统管理员","groupname":"研发"})"),
        room + QStringLiteral("/1001pq2/1001pq1@lumora.localhost/res/id1"));
    QCOMPARE(m_chats->model(room)->find(QStringLiteral("g-1"))->senderName,
             QString::fromUtf8("李四"));
}

void TestChats::failedMessageCanBeSentAgain()
{
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QVERIFY(m_chats->send(QStringLiteral("可能发不出去")));
    const QString uuid = m_chats->current()->at(0).uuid;
    // Called by name, so onSendFailed has to stay invokable with two strings. After a rename
    // invokeMethod returns false and the check fails.
    QVERIFY(QMetaObject::invokeMethod(m_chats, "onSendFailed", Q_ARG(QString, uuid),
                                      Q_ARG(QString, QStringLiteral("offline"))));
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Failed);
    const int rows = m_chats->current()->rowCount();
    // Sending again keeps the row and its uuid. A receiver that did get the first copy can then
    // drop the second as a repeat, as incomingMessageIsUnreadUntilSeen shows.
    m_chats->resend(uuid);
    QCOMPARE(m_chats->current()->rowCount(), rows);
    QCOMPARE(m_chats->current()->at(0).uuid, uuid);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Sending);
    // Only a failed message is sent again.
    m_chats->resend(uuid);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Sending);
}

void TestChats::returnedAfterAckSaysWhy()
{
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QVERIFY(m_chats->send(QStringLiteral("对方掉线了")));
    const QString uuid = m_chats->current()->at(0).uuid;
    emit SingleChat::instance()->sigSendAcked(uuid);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Sent);
    // An acknowledged message is not yet final: when it is returned later, Sent turns into Failed
    // and keeps the reason given here.
    emit SingleChat::instance()->sigSendFailed(uuid,
                                               QStringLiteral("对方的连接已断开，消息没有送达"));
    const QModelIndex index = m_chats->current()->index(0);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Failed);
    QCOMPARE(index.data(MessageModel::ReasonRole).toString(),
             QStringLiteral("对方的连接已断开，消息没有送达"));
    QVERIFY(index.data(MessageModel::CanResendRole).toBool());
    m_chats->resend(uuid);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Sending);
    // The old reason goes away with the new attempt, so a message under way does not show why the
    // last one failed.
    QVERIFY(m_chats->current()->index(0).data(MessageModel::ReasonRole).toString().isEmpty());
}

void TestChats::noReceiptInTimeIsNotConfirmed()
{
    // Short enough for the test. The wait has to be set before the message is acknowledged below.
    m_chats->receiptWait()->setWaitMs(300);
    // The controller learns from this signal whether the client is online, and the receipt wait
    // runs only then. The text ending in 成功 switches it on, the one ending in 失败 further down
    // switches it off.
    emit LoginServer::instance()->sigGetConReason(QStringLiteral("即时通讯服务连接成功"));
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    MessageModel *model = m_chats->current();
    QVERIFY(m_chats->send(QStringLiteral("收到了吗")));
    const QString uuid = model->at(0).uuid;
    emit SingleChat::instance()->sigSendAcked(uuid);
    QCOMPARE(model->at(0).state, ChatRow::Sent);
    // Being acknowledged starts the wait for the receipt; when the wait runs out the state becomes
    // Unconfirmed, which can be sent again like Failed.
    QTRY_COMPARE_WITH_TIMEOUT(model->at(0).state, ChatRow::Unconfirmed, 5000);
    QVERIFY(model->index(0).data(MessageModel::CanResendRole).toBool());
    // Sent again under the same uuid, in the same row; the receipt then confirms it.
    const int rows = model->rowCount();
    m_chats->resend(uuid);
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(model->at(0).uuid, uuid);
    QCOMPARE(model->at(0).state, ChatRow::Sending);
    emit SingleChat::instance()->sigSendAcked(uuid);
    m_chats->onSingleMessage(QStringLiteral("callbackmsg/") + uuid, 2);
    QCOMPARE(model->at(0).state, ChatRow::Delivered);

    // Offline the wait stands still: a receipt cannot come to a client that is not online.
    QVERIFY(m_chats->send(QStringLiteral("离线时发的")));
    const QString second = model->at(0).uuid;
    emit SingleChat::instance()->sigSendAcked(second);
    // Follows the acknowledgement with no event loop in between, so the wait cannot run out before
    // the client is offline.
    emit LoginServer::instance()->sigGetConReason(QStringLiteral("即时通讯服务连接失败"));
    // Twice the wait of 300 ms: had the wait gone on while offline, the message would be
    // Unconfirmed by now.
    QTest::qWait(600);
    QCOMPARE(model->at(0).state, ChatRow::Sent);
    emit LoginServer::instance()->sigGetConReason(QStringLiteral("即时通讯服务连接成功"));
    // Back online the wait goes on, and since no receipt comes it runs out.
    QTRY_COMPARE_WITH_TIMEOUT(model->at(0).state, ChatRow::Unconfirmed, 5000);
}

// The history the OA server lists has no states: the ones the user saw come back from the
// user's own store after a restart, and a receipt that comes before the history is kept.
void TestChats::statesSurviveARestart()
{
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QVERIFY(m_chats->send(QStringLiteral("这条送到了")));
    const QString delivered = m_chats->current()->at(0).uuid;
    QVERIFY(m_chats->send(QStringLiteral("这条退回了")));
    const QString failed = m_chats->current()->at(0).uuid;
    QVERIFY(m_chats->send(QStringLiteral("回执晚到")));
    const QString late = m_chats->current()->at(0).uuid;
    QVERIFY(m_chats->send(QStringLiteral("还没有回执")));
    const QString waiting = m_chats->current()->at(0).uuid;
    // All four start out as Sent; what happens to each afterwards makes the difference between
    // them.
    for (const QString &uuid : {delivered, failed, late, waiting})
        emit SingleChat::instance()->sigSendAcked(uuid);
    // Sent from another computer: this client never saw where it stood.
    QSignalSpy stored(ChatMessageToServer::instance(), &ChatMessageToServer::sigReplyMessage);
    // Goes straight to the server in zhangsan's own session and past the controller, so no state
    // is kept for it on this computer.
    ChatMessageToServer::instance()->sendMsgServer(
        m_session->sessionId(),
        m_oa.url(QStringLiteral("/oa/chat/message?") +
                 oaQuery({{QStringLiteral("toUserId"), QStringLiteral("2")},
                          {QStringLiteral("content"), QStringLiteral("别处发的")},
                          {QStringLiteral("uuid"), QStringLiteral("elsewhere-1")},
                          {QStringLiteral("sendTime"),
                           QString::number(QDateTime::currentSecsSinceEpoch())}})));
    QVERIFY(stored.wait(5000));
    m_chats->onSingleMessage(QStringLiteral("callbackmsg/") + delivered, 2);
    emit SingleChat::instance()->sigSendFailed(failed, QStringLiteral("服务器退回了这条消息"));
    // The copies on the OA server, which the next start lists.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            int found = 0;
            for (const QJsonValue &value : listingAsLisi()) {
                const QString uuid = value.toObject().value(QStringLiteral("uuid")).toString();
                found +=
                    uuid == delivered || uuid == failed || uuid == late || uuid == waiting ? 1 : 0;
            }
            return found == 4;
        }(),
        5000);
    // The tester watches a model of the old controller, so it goes first; the pointer is cleared
    // for cleanup.
    delete m_tester;
    m_tester = nullptr;
    delete m_chats;

    // The program starts again; the late receipt arrives before the chat is opened.
    m_chats = new ChatController;
    m_chats->setSession(m_session);
    // The stored states are loaded in the background. The receipts below are meant to meet a
    // loaded store, while the chat itself still has no rows.
    QTRY_VERIFY(m_chats->deliveryStates()->isLoaded());
    // There is no row to mark yet. The receipt is recorded with the stored state, and the row
    // takes it over when the history brings the message.
    m_chats->onSingleMessage(QStringLiteral("callbackmsg/") + late, 2);
    // A receipt from someone else does not confirm a message sent to lisi.
    m_chats->onSingleMessage(QStringLiteral("callbackmsg/") + failed, 3);
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    MessageModel *model = m_chats->current();
    QTRY_VERIFY(!model->loadingOlder());
    // The history gives the messages and the store gives the states. Delivered and Failed come
    // back as they were, the reason included, and the late receipt has turned Sent into Delivered.
    const ChatRow *a = model->find(delivered);
    const ChatRow *b = model->find(failed);
    const ChatRow *c = model->find(late);
    QVERIFY(a && b && c);
    QVERIFY(a->outgoing);
    QCOMPARE(a->state, ChatRow::Delivered);
    QCOMPARE(b->state, ChatRow::Failed);
    QCOMPARE(b->reason, QStringLiteral("服务器退回了这条消息"));
    QCOMPARE(c->state, ChatRow::Delivered);
    // Seen sent and not confirmed: its receipt is waited for again.
    const ChatRow *d = model->find(waiting);
    QVERIFY(d);
    QCOMPARE(d->state, ChatRow::Sent);
    QVERIFY(m_chats->receiptWait()->isWaiting(waiting));
    const ChatRow *e = model->find(QStringLiteral("elsewhere-1"));
    QVERIFY(e && e->outgoing);
    QCOMPARE(e->state, ChatRow::Sent);
    // It reads as Sent because the server has it, but nothing here is waiting for its receipt, so
    // it will not turn into Unconfirmed.
    QVERIFY(!m_chats->receiptWait()->isWaiting(QStringLiteral("elsewhere-1")));

    // Only the user may read the file.
    const QString path = DeliveryStateStore::pathFor(FileIo::dataFolder(), m_session->node());
    QVERIFY(QFile::exists(path));
    // The owner's read and write bits are masked out; whatever is left would be a right for the
    // group, for others or to execute, and there may be none.
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::Permissions());
}

void TestChats::onlyRecentChatsStayInMemory()
{
    seedFromLisi(QStringLiteral("还在吗"), QStringLiteral("k-1"),
                 QDateTime::currentSecsSinceEpoch() + 60);
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    // A QPointer turns null when its object is deleted, which lets the test see a model go without
    // touching freed memory.
    QPointer<MessageModel> lisi = m_chats->current();
    QTRY_VERIFY(!lisi->loadingOlder());
    QVERIFY(lisi->contains(QStringLiteral("k-1")));

    // A chat with a message that did not go out, and a room: both keep what they show.
    const QString failedPeer = QStringLiteral("1001pq77");
    m_chats->open(failedPeer, QStringLiteral("王五"), false);
    QVERIFY(m_chats->send(QStringLiteral("没发出去")));
    const QString uuid = m_chats->current()->at(0).uuid;
    QVERIFY(QMetaObject::invokeMethod(m_chats, "onSendFailed", Q_ARG(QString, uuid),
                                      Q_ARG(QString, QStringLiteral("offline"))));
    QPointer<MessageModel> failed = m_chats->current();
    const QString room = QStringLiteral("team@conference.test");
    // The last argument makes it a room.
    m_chats->open(room, QStringLiteral("项目组"), true);
    QPointer<MessageModel> roomModel = m_chats->current();

    // Five more chats, 1001pq80 to 1001pq84, are opened after lisi's, which is then no longer
    // among the recent ones.
    for (int i = 0; i < 5; ++i) {
        m_chats->open(QStringLiteral("1001pq%1").arg(80 + i), QStringLiteral("同事"), false);
        QTRY_VERIFY(!m_chats->current()->loadingOlder());
    }
    // Polled, since the model may be released only once the event loop runs.
    QTRY_VERIFY(lisi.isNull());
    QVERIFY(!failed.isNull());
    QCOMPARE(failed->find(uuid)->state, ChatRow::Failed);
    QVERIFY(!roomModel.isNull());

    // Opened again, the chat loads its history again.
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    // A new model under the same key. The message is back because the server still has it.
    MessageModel *again = m_chats->current();
    QTRY_VERIFY(!again->loadingOlder());
    QVERIFY(again->contains(QStringLiteral("k-1")));
}

// A store that is never deleted (the controller is made once per run) still writes its last
// changes when the program ends right after them, and the program ends cleanly.
void TestChats::storeLeftAtTheEndKeepsItsLastStates()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("delivery_1001pq1.db"));
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs as a process of its own, because what is tested happens while a program ends. It gets
    // the path of the store and the number of entries to write.
    program.start(QStringLiteral(LUMORA_BINARY_DIR "/tests-bin/leftstore"),
                  {path, QStringLiteral("300")});
    QVERIFY(program.waitForFinished(60000));
    // A crash on the way out counts as a failure, even when the states were written before it.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // Opened after the writer has ended, so this reads what really reached the file: u0 to u299,
    // each with its last state.
    DeliveryStateStore store;
    store.open(path);
    QTRY_VERIFY(store.isLoaded());
    for (int i = 0; i < 300; ++i) {
        const DeliveryStateStore::Entry *entry = store.find(QStringLiteral("u%1").arg(i));
        QVERIFY2(entry, qPrintable(QStringLiteral("u%1").arg(i)));
        QCOMPARE(entry->state, ChatRow::Delivered);
    }
}

void TestChats::roomReflectionMarksOwnMessage()
{
    const QString room = QStringLiteral("1700000000@conference.lumora.localhost");
    m_chats->open(room, QStringLiteral("研发群"), true);
    // The tester made in init watches lisi's chat only. This one goes at the end of the test,
    // before cleanup deletes the controller and its models.
    QAbstractItemModelTester tester(m_chats->current(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy seen(m_chats, &ChatController::groupSeen);
    QVERIFY(m_chats->send(QStringLiteral("大家好")));
    MessageModel *model = m_chats->current();
    const QString uuid = model->at(0).uuid;
    const QString own =
        QStringLiteral(
            R"({"type":"text","data":"大家好","send_time":"1","uuid":"%1","name":"张三","groupname":"研发群"})")
            .arg(uuid);
    // The room sends every message back to its sender as well. The uuid is already in the model,
    // so the row is updated and no second one is added.
    m_chats->onGroupMessage(own, room + QStringLiteral("/1001pq1/1001pq1@lumora.localhost/r/id1"));
    QCOMPARE(model->rowCount(), 1);
    // The room has sent it on to the group: not one-to-one delivery, a state of its own.
    QCOMPARE(model->at(0).state, ChatRow::PostedToRoom);

    const QString other = QString::fromUtf8(
        R"({"type":"text","data":"你好","send_time":"2","uuid":"g-2","name":"李四","groupname":"研发群"})");
    // The first message of a room comes with the routing text first.
    m_chats->onGroupMessage(room + QStringLiteral("/1001pq2/1001pq1@lumora.localhost/r/id2"),
                            other);
    // The controller takes body and routing text in either order, and the message is read the same
    // way.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->at(0).senderName, QStringLiteral("李四"));
    QVERIFY(!model->at(0).outgoing);
    QCOMPARE(seen.last().at(1).toString(), QStringLiteral("研发群"));
    // There are no nudges in a room, however long the last one is past.
    QVERIFY(!m_chats->nudge());
}

void TestChats::anotherUserStartsClean()
{
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QVERIFY(m_chats->send(QStringLiteral("张三的消息")));
    // Changing the session drops the models, so the tester has to be gone before that.
    delete m_tester;
    m_tester = nullptr;
    Session other;
    other.begin(QStringLiteral("wangwu"), m_oa.baseUrl(), QStringLiteral("X"),
                QJsonObject{{QStringLiteral("userId"), "3"}, {QStringLiteral("orgId"), "1001"}});
    m_chats->setSession(&other);
    QVERIFY(!m_chats->current());
    // The key is the same, but the model is a new, empty one: the messages of the previous user
    // are not carried over.
    QCOMPARE(m_chats->model(kLisi)->rowCount(), 0);
    // The other session lives on this function's stack, so the controller has to let go of it
    // before the function returns.
    m_chats->setSession(nullptr);
}

void TestChats::signatureReachesTheServer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("byThisUser");
    QTest::newRow("plain") << QStringLiteral("在会议室") << true;
    QTest::newRow("query characters") << QStringLiteral("忙 & 勿扰 #3 100%") << true;
    // An edit begun while the previous user was signed in is not saved for this one.
    QTest::newRow("edited for another user") << QStringLiteral("别人的签名") << false;
}

void TestChats::signatureReachesTheServer()
{
    QFETCH(QString, text);
    QFETCH(bool, byThisUser);
    // The profile is not handed a session itself; it is set on the shared controller, not on
    // m_chats. It is taken off again at the end, because cleanup deletes it.
    ChatController::instance()->setSession(m_session);
    ProfileController profile;
    const auto serverSignature = [this]() {
        return QJsonDocument::fromJson(
                   m_oa.get(QStringLiteral("/oa/user/info"), m_session->sessionId()))
            .object()
            .value(QStringLiteral("object"))
            .toObject()
            .value(QStringLiteral("signature"))
            .toString();
    };
    if (!byThisUser) {
        const QString before = serverSignature();
        // User 3 is not the one signed in, so nothing is sent: saving() is still false right after
        // the call, and the server keeps the old signature.
        profile.saveSignature(text, QStringLiteral("3"));
        QVERIFY(!profile.saving());
        QCOMPARE(serverSignature(), before);
        QVERIFY(profile.signature() != text);
        ChatController::instance()->setSession(nullptr);
        return;
    }
    QSignalSpy changed(&profile, &ProfileController::signatureChanged);
    profile.saveSignature(text, m_session->userId());
    // The request is under way but not answered. The new signature is checked after saving() has
    // dropped, first in the profile and then on the server.
    QVERIFY(profile.saving());
    QTRY_VERIFY(!profile.saving());
    QCOMPARE(profile.errorText(), QString());
    QCOMPARE(profile.signature(), text);
    const QJsonObject info =
        QJsonDocument::fromJson(m_oa.get(QStringLiteral("/oa/user/info"), m_session->sessionId()))
            .object();
    QCOMPARE(info.value(QStringLiteral("object"))
                 .toObject()
                 .value(QStringLiteral("signature"))
                 .toString(),
             text);
    ChatController::instance()->setSession(nullptr);
}

void TestChats::groupNeedsNameAndMembers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("error");
    // A name of spaces only counts as no name. Each row breaks one rule, so the message shows
    // which check answered.
    QTest::newRow("no name") << QStringLiteral("  ") << QStringList({"2"})
                             << QStringLiteral("请输入群组名称");
    QTest::newRow("no members") << QStringLiteral("研发") << QStringList()
                                << QStringLiteral("请选择群成员");
}

void TestChats::groupNeedsNameAndMembers()
{
    QFETCH(QString, name);
    QFETCH(QStringList, ids);
    QFETCH(QString, error);
    GroupController groups;
    // Refused before anything is sent: creating() stays false and the reason is in errorText().
    QVERIFY(!groups.create(name, ids, ids));
    QCOMPARE(groups.errorText(), error);
    QVERIFY(!groups.creating());
}

// A member's client learns the group from its notices: who made it, who was invited, who
// left; the invitee reads that they were invited; the group is in the conversation list at
// the next sign-in, with its last message.
void TestChats::groupMembersFollowNoticesAndStayListed()
{
    // The group, contact and conversation controllers are used through their shared instances, so
    // the session is set on the shared chat controller and m_chats plays no part here.
    ChatController *chats = ChatController::instance();
    GroupController *groups = GroupController::instance();
    ContactController::instance(); // asks for the colleagues when the session starts
    chats->setSession(m_session);
    // The notices name people by their display names, so the colleagues have to be loaded before
    // the first one is handled.
    QTRY_VERIFY_WITH_TIMEOUT(ContactController::instance()->source()->rowCount() >= 2, 10000);
    const QString room = QStringLiteral("1700000100@conference.lumora.localhost");
    // Hands a group notice in at the point where room messages arrive. The nick is the key of the
    // member it comes from; the name "x" in the body is not expected to show up anywhere.
    const auto notice = [&room](const QString &text, const QString &nick, const QString &uuid) {
        const QString body =
            QStringLiteral(
                R"({"type":"groupgeneral","data":"%1","send_time":"5","uuid":"%2","name":"x","groupname":"周会"})")
                .arg(text, uuid);
        TalkRoomIntface::instance()->_slot_appendGroudMsg(
            body, room + "/" + nick + "/1001pq1@lumora.localhost/r/" + uuid);
    };
    // Writes each member as one string, with * for the owner and ! for the user, so one comparison
    // covers names, order and both marks.
    const auto members = [groups, &room]() {
        QStringList out;
        for (const QVariant &m : groups->members(room)) {
            const QVariantMap map = m.toMap();
            out << map.value("name").toString() + (map.value("owner").toBool() ? "*" : "") +
                       (map.value("self").toBool() ? "!" : "");
        }
        return out;
    };
    const auto names = [](const QVariantList &people) {
        QStringList out;
        for (const QVariant &person : people)
            out << person.toMap().value("name").toString();
        return out;
    };
    notice(QStringLiteral("李四邀请张三、王五加入了本群"), "1001pq2", "n1");
    // All three come from the one notice: the inviter as the owner, then those invited in the
    // order of the text.
    QTRY_COMPARE(members(), (QStringList{"李四*", "张三!", "王五"}));
    // Who may be removed is everyone but the user; who may be added, the colleagues outside.
    QCOMPARE(names(groups->removable(room)), (QStringList{"李四", "王五"}));
    QVERIFY(!names(groups->addable(room)).contains(QStringLiteral("王五")));
    QVERIFY(!names(groups->addable(room)).contains(QStringLiteral("李四")));
    // The text shown differs from the text received: the user's own name is replaced by 你, the
    // other names stay.
    QCOMPARE(chats->model(room)->at(0).text, QStringLiteral("李四邀请你、王五加入了本群"));
    notice(QStringLiteral("王五退出了本群"), "1001pq3", "n2");
    QTRY_COMPARE(members(), (QStringList{"李四*", "张三!"}));
    // Having left, the colleague can be invited again.
    QVERIFY(names(groups->addable(room)).contains(QStringLiteral("王五")));

    // Signed out and in again (a restart): the group is a conversation, with its last line.
    chats->setSession(nullptr);
    // Signing out empties the conversation list; -1 means the key is not in it.
    QCOMPARE(ConversationController::instance()->source()->indexOfKey(room), -1);
    chats->setSession(m_session);
    ConversationModel *conversations = ConversationController::instance()->source();
    // No notice is handed in after the second sign-in, so the conversation, its title and its
    // members can only come from what was kept of the first.
    QTRY_VERIFY(conversations->indexOfKey(room) >= 0);
    const QModelIndex row = conversations->index(conversations->indexOfKey(room));
    QCOMPARE(row.data(ConversationModel::TitleRole).toString(), QStringLiteral("周会"));
    QVERIFY(row.data(ConversationModel::IsGroupRole).toBool());
    // The preview is the newest notice, not the invitation.
    QCOMPARE(row.data(ConversationModel::PreviewRole).toString(), QStringLiteral("王五退出了本群"));
    QCOMPARE(members(), (QStringList{"李四*", "张三!"}));
    chats->setSession(nullptr);
}

// Runs on a QCoreApplication: the tests work on models and controllers and open no window, so they
// need no display.
QTEST_GUILESS_MAIN(TestChats)
#include "tst_chats.moc"
