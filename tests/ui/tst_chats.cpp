// The chat controller against the OA test server: history, the copy of sent messages,
// receipts, failures and room messages.
#include "im/loginserver.h"
#include "im/singlechat.h"
#include "oaclient/chatmessagefromserver.h"
#include "oaclient/chatmessagetoserver.h"
#include "shell/fileio.h"
#include "tests/support/oaserver.h"
#include "ui/chatcontroller.h"
#include "ui/deliverystatestore.h"
#include "ui/groupcontroller.h"
#include "ui/messagemodel.h"
#include "ui/oaquery.h"
#include "ui/profilecontroller.h"
#include "ui/receiptwait.h"
#include "ui/session.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kLisi = QStringLiteral("1001pq2");

QStringList texts(const MessageModel *model)
{
    QStringList list;
    for (int i = 0; i < model->rowCount(); ++i)
        list << model->at(i).text;
    return list;
}

} // namespace

class TestChats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void historyFillsTheChatNewestFirst();
    void moreHistoryWhenAsked();
    void sentMessageReachesTheServerHistory_data();
    void sentMessageReachesTheServerHistory();
    void receiptMarksDelivered();
    void incomingMessageIsUnreadUntilSeen();
    void failedMessageCanBeSentAgain();
    void returnedAfterAckSaysWhy();
    void noReceiptInTimeIsNotConfirmed();
    void statesSurviveARestart();
    void roomReflectionMarksOwnMessage();
    void anotherUserStartsClean();
    void signatureReachesTheServer_data();
    void signatureReachesTheServer();
    void groupNeedsNameAndMembers_data();
    void groupNeedsNameAndMembers();

private:
    // Stores a message from lisi to zhangsan on the server, as lisi's client does.
    void seedFromLisi(const QString &text, const QString &uuid, qint64 sendTime);
    QJsonArray listingAsLisi();

    TestSupport::OaServer m_oa;
    QString m_lisiSession;
    Session *m_session = nullptr;
    ChatController *m_chats = nullptr;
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
    m_tester = new QAbstractItemModelTester(m_chats->model(kLisi),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestChats::cleanup()
{
    delete m_tester;
    delete m_chats;
    delete m_session;
    m_tester = nullptr;
}

void TestChats::seedFromLisi(const QString &text, const QString &uuid, qint64 sendTime)
{
    QSignalSpy answered(ChatMessageToServer::instance(), &ChatMessageToServer::sigReplyMessage);
    ChatMessageToServer::instance()->sendMsgServer(
        m_lisiSession,
        m_oa.url(QStringLiteral("/oa/chat/message?") +
                 oaQuery({{QStringLiteral("toUserId"), QStringLiteral("1")},
                          {QStringLiteral("content"), text},
                          {QStringLiteral("uuid"), uuid},
                          {QStringLiteral("sendTime"), QString::number(sendTime)}})));
    QVERIFY(answered.wait(5000));
}

QJsonArray TestChats::listingAsLisi()
{
    return QJsonDocument::fromJson(
               m_oa.get(QStringLiteral("/oa/chat/messages?peerUserId=1&count=500"), m_lisiSession))
        .object()
        .value(QStringLiteral("list"))
        .toArray();
}

void TestChats::historyFillsTheChatNewestFirst()
{
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 3600;
    seedFromLisi(QStringLiteral("早上好"), QStringLiteral("h-1"), base);
    seedFromLisi(QStringLiteral("开会吗？\n十点"), QStringLiteral("h-2"), base + 60);

    m_chats->open(kLisi, QStringLiteral("李四"), false);
    MessageModel *model = m_chats->current();
    QCOMPARE(model, m_chats->model(kLisi));
    QTRY_VERIFY(!model->loadingOlder());
    QVERIFY(model->rowCount() >= 2);
    QCOMPARE(model->at(0).text, QStringLiteral("开会吗？\n十点"));
    QCOMPARE(model->at(0).uuid, QStringLiteral("h-2"));
    QCOMPARE(model->at(1).text, QStringLiteral("早上好"));
    QVERIFY(!model->at(0).outgoing);
    QCOMPARE(model->at(0).senderName, QStringLiteral("李四"));
    QVERIFY(model->historyComplete());
}

void TestChats::moreHistoryWhenAsked()
{
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 7200;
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
    QVERIFY(model->rowCount() > first);
    // Nothing shows twice, and the newest stays at the bottom.
    const QStringList shown = texts(model);
    QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    QCOMPARE(model->at(0).text, QStringLiteral("第39条"));
}

void TestChats::sentMessageReachesTheServerHistory_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("你好");
    QTest::newRow("query characters") << QStringLiteral("a&b=c#d+e 100%");
    QTest::newRow("emoji and line break") << QStringLiteral("好的 👍\n明天见");
}

void TestChats::sentMessageReachesTheServerHistory()
{
    QFETCH(QString, text);
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QSignalSpy added(m_chats, &ChatController::messageAdded);
    QVERIFY(m_chats->send(text));
    MessageModel *model = m_chats->current();
    QCOMPARE(model->at(0).text, text);
    QVERIFY(model->at(0).outgoing);
    // Sending until the XMPP server acknowledges it.
    QCOMPARE(model->at(0).state, ChatRow::Sending);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(5).toBool(), false);
    const QString uuid = model->at(0).uuid;
    emit SingleChat::instance()->sigSendAcked(uuid);
    QCOMPARE(model->at(0).state, ChatRow::Sent);
    bool found = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            for (const QJsonValue &value : listingAsLisi()) {
                const QJsonObject item = value.toObject();
                if (item.value(QStringLiteral("uuid")).toString() == uuid) {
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
    m_chats->onSingleMessage(QStringLiteral("callbackmsg/") + uuid, 2);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Delivered);
    // The server's acknowledgement coming after the receipt leaves it delivered.
    emit SingleChat::instance()->sigSendAcked(uuid);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Delivered);
    // A receipt from another user does not touch this chat.
    QVERIFY(m_chats->send(QStringLiteral("第二条")));
    const QString second = m_chats->current()->at(0).uuid;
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
    m_chats->setViewActive(true);
    QVERIFY(read.count() >= 1);
    m_chats->onSingleMessage(QString(body).replace(QStringLiteral("in-1"), QStringLiteral("in-2")),
                             2);
    QCOMPARE(added.count(), 2);
    QCOMPARE(added.at(1).at(5).toBool(), false);
}

void TestChats::failedMessageCanBeSentAgain()
{
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QVERIFY(m_chats->send(QStringLiteral("可能发不出去")));
    const QString uuid = m_chats->current()->at(0).uuid;
    QVERIFY(QMetaObject::invokeMethod(m_chats, "onSendFailed", Q_ARG(QString, uuid),
                                      Q_ARG(QString, QStringLiteral("offline"))));
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Failed);
    const int rows = m_chats->current()->rowCount();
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
    emit SingleChat::instance()->sigSendFailed(uuid,
                                               QStringLiteral("对方的连接已断开，消息没有送达"));
    const QModelIndex index = m_chats->current()->index(0);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Failed);
    QCOMPARE(index.data(MessageModel::ReasonRole).toString(),
             QStringLiteral("对方的连接已断开，消息没有送达"));
    QVERIFY(index.data(MessageModel::CanResendRole).toBool());
    m_chats->resend(uuid);
    QCOMPARE(m_chats->current()->at(0).state, ChatRow::Sending);
    QVERIFY(m_chats->current()->index(0).data(MessageModel::ReasonRole).toString().isEmpty());
}

void TestChats::noReceiptInTimeIsNotConfirmed()
{
    m_chats->receiptWait()->setWaitMs(300);
    emit LoginServer::instance()->sigGetConReason(QStringLiteral("即时通讯服务连接成功"));
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    MessageModel *model = m_chats->current();
    QVERIFY(m_chats->send(QStringLiteral("收到了吗")));
    const QString uuid = model->at(0).uuid;
    emit SingleChat::instance()->sigSendAcked(uuid);
    QCOMPARE(model->at(0).state, ChatRow::Sent);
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
    emit LoginServer::instance()->sigGetConReason(QStringLiteral("即时通讯服务连接失败"));
    QTest::qWait(600);
    QCOMPARE(model->at(0).state, ChatRow::Sent);
    emit LoginServer::instance()->sigGetConReason(QStringLiteral("即时通讯服务连接成功"));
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
    for (const QString &uuid : {delivered, failed, late, waiting})
        emit SingleChat::instance()->sigSendAcked(uuid);
    // Sent from another computer: this client never saw where it stood.
    QSignalSpy stored(ChatMessageToServer::instance(), &ChatMessageToServer::sigReplyMessage);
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
    delete m_tester;
    m_tester = nullptr;
    delete m_chats;

    // The program starts again; the late receipt arrives before the chat is opened.
    m_chats = new ChatController;
    m_chats->setSession(m_session);
    QTRY_VERIFY(m_chats->deliveryStates()->isLoaded());
    m_chats->onSingleMessage(QStringLiteral("callbackmsg/") + late, 2);
    // A receipt from someone else does not confirm a message sent to lisi.
    m_chats->onSingleMessage(QStringLiteral("callbackmsg/") + failed, 3);
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    MessageModel *model = m_chats->current();
    QTRY_VERIFY(!model->loadingOlder());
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
    QVERIFY(!m_chats->receiptWait()->isWaiting(QStringLiteral("elsewhere-1")));

    // Only the user may read the file.
    const QString path = DeliveryStateStore::pathFor(FileIo::dataFolder(), m_session->node());
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::Permissions());
}

void TestChats::roomReflectionMarksOwnMessage()
{
    const QString room = QStringLiteral("1700000000@conference.lumora.localhost");
    m_chats->open(room, QStringLiteral("研发群"), true);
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
    m_chats->onGroupMessage(own, room + QStringLiteral("/1001pq1/1001pq1@lumora.localhost/r/id1"));
    QCOMPARE(model->rowCount(), 1);
    // The room has sent it on to the group: not one-to-one delivery, a state of its own.
    QCOMPARE(model->at(0).state, ChatRow::PostedToRoom);

    const QString other = QString::fromUtf8(
        R"({"type":"text","data":"你好","send_time":"2","uuid":"g-2","name":"李四","groupname":"研发群"})");
    // The first message of a room comes with the routing text first.
    m_chats->onGroupMessage(room + QStringLiteral("/1001pq2/1001pq1@lumora.localhost/r/id2"),
                            other);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->at(0).senderName, QStringLiteral("李四"));
    QVERIFY(!model->at(0).outgoing);
    QCOMPARE(seen.last().at(1).toString(), QStringLiteral("研发群"));
    QVERIFY(!m_chats->nudge());
}

void TestChats::anotherUserStartsClean()
{
    m_chats->open(kLisi, QStringLiteral("李四"), false);
    QVERIFY(m_chats->send(QStringLiteral("张三的消息")));
    delete m_tester;
    m_tester = nullptr;
    Session other;
    other.begin(QStringLiteral("wangwu"), m_oa.baseUrl(), QStringLiteral("X"),
                QJsonObject{{QStringLiteral("userId"), "3"}, {QStringLiteral("orgId"), "1001"}});
    m_chats->setSession(&other);
    QVERIFY(!m_chats->current());
    QCOMPARE(m_chats->model(kLisi)->rowCount(), 0);
    m_chats->setSession(nullptr);
}

void TestChats::signatureReachesTheServer_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("在会议室");
    QTest::newRow("query characters") << QStringLiteral("忙 & 勿扰 #3 100%");
}

void TestChats::signatureReachesTheServer()
{
    QFETCH(QString, text);
    ChatController::instance()->setSession(m_session);
    ProfileController profile;
    QSignalSpy changed(&profile, &ProfileController::signatureChanged);
    profile.saveSignature(text);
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
    QVERIFY(!groups.create(name, ids, ids));
    QCOMPARE(groups.errorText(), error);
    QVERIFY(!groups.creating());
}

QTEST_GUILESS_MAIN(TestChats)
#include "tst_chats.moc"
