/*
 * Feeds made-up chat messages into the ChatController and checks which desktop notifications
 * arrive at a fake service on a private session bus. The service lives in the test's own thread
 * and its slots run while the event loop turns, which is why results are awaited with the QTRY
 * macros. The bus starts first, then the service claims its name, then the session and controllers
 * come up. These are shared by the cases, so init() and cleanup() bring them back to a quiet
 * state.
 */
#include "tests/support/sessionbus.h"
#include "ui/chatcontroller.h"
#include "ui/conversationcontroller.h"
#include "ui/conversationmodel.h"
#include "ui/messagemodel.h"
#include "ui/session.h"
#include "ui/traynotifier.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A desktop's notification service on its own connection to the test's session bus: it
// keeps what it shows, one entry per id, replacing an entry when asked to.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Filled by position in Notify(), and the first four fields are all strings, so a changed
    // field order would compile and quietly mix up what the cases compare.
    struct Shown
    {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    // Exports the object before claiming the name, so that a client which sees the name can
    // already call it. The checks stop at the first failure and the caller gets false. Needs a
    // running bus.
    bool publish()
    {
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("fake-notifications"));
        return m_bus.isConnected() &&
               m_bus.registerObject(kPath, this,
                                    QDBusConnection::ExportAllSlots |
                                        QDBusConnection::ExportAllSignals) &&
               m_bus.registerService(kService);
    }

    QMap<uint, Shown> shown;
    int calls = 0;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(actions)
        Q_UNUSED(timeout)
        ++calls;
        // An id still on show is kept; otherwise the next number is taken. From a fresh service,
        // replacesId 0 gives 1, a second call with 1 stays 1, and a call with an id already closed
        // gives 2.
        const uint id = shown.contains(replacesId) ? replacesId : ++m_last;
        shown.insert(id, {appName, icon, summary, body, hints});
        return id;
    }
    void CloseNotification(uint id)
    {
        // remove() returns how many entries went, so closing an unknown or already closed id emits
        // nothing.
        if (shown.remove(id))
            emit NotificationClosed(id, 3);
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString &action);

private:
    QDBusConnection m_bus{QString()};
    uint m_last = 0;
};

} // namespace

// Desktop notifications of new messages against a notification service on a private bus.
class TestNotifications : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneNotificationPerConversation_data();
    void oneNotificationPerConversation();
    void readingTheChatClosesItsNotification();
    void membershipNoticesAreNotNews();
    void anotherUserLeavesNoNotifications();

private:
    void fromColleague(int userId, const QString &name, const QString &text);
    void openChat(const QString &key, bool windowActive);

    TestSupport::SessionBus m_bus;
    FakeNotifications m_service;
    Session m_session;
    ChatController *m_chats = nullptr;
    int m_sent = 0;
};

void TestNotifications::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorText()));
    QVERIFY(m_service.publish());
    m_session.begin(QStringLiteral("zhangsan"), QStringLiteral("http://127.0.0.1:1"),
                    QStringLiteral("S"),
                    QJsonObject{{QStringLiteral("userId"), "1"},
                                {QStringLiteral("orgId"), "1001"},
                                {QStringLiteral("userName"), QStringLiteral("张三")}});
    m_chats = ChatController::instance();
    m_chats->setSession(&m_session);
    TrayNotifier::instance();
}

// Qt Test runs this before each case and each data row, so the call limit applies to one row at a
// time.
void TestNotifications::init()
{
    m_service.shown.clear();
    m_service.calls = 0;
}

void TestNotifications::cleanup()
{
    // Every chat read, so that each case starts without notifications of its own.
    for (const QString key : {"1001pq2", "1001pq3", "1700000009@conference.lumora.localhost"})
        openChat(QString(key), true);
    m_chats->close();
    m_chats->setViewActive(false);
    QTRY_VERIFY(m_service.shown.isEmpty());
}

// The text and name go into the JSON unescaped, and the text is substituted first, so it must hold
// no quotes, backslashes or markers such as %2. With the session's organisation 1001, userId 2
// lands in the conversation 1001pq2.
void TestNotifications::fromColleague(int userId, const QString &name, const QString &text)
{
    const QString body = QStringLiteral(R"({"type":"text","data":"%1","send_time":"%2",)"
                                        R"("uuid":"n-%3","name":"%4"})")
                             .arg(text)
                             .arg(1700000000 + m_sent)
                             .arg(m_sent)
                             .arg(name);
    ++m_sent;
    m_chats->onSingleMessage(body, userId);
}

// The active state is set before open(), so that a chat opened with true counts as read. The last
// argument is true for a room address with an @ and false for a key such as 1001pq2.
void TestNotifications::openChat(const QString &key, bool windowActive)
{
    m_chats->setViewActive(windowActive);
    m_chats->open(key, key, key.contains(QLatin1Char('@')));
}

void TestNotifications::oneNotificationPerConversation_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("windowActive");
    QTest::newRow("one message, window in the background") << 1 << false;
    QTest::newRow("five messages, window in the background") << 5 << false;
    // The window has the focus, but another chat is open.
    QTest::newRow("200 messages, another chat open") << 200 << true;
}

void TestNotifications::oneNotificationPerConversation()
{
    QFETCH(int, count);
    QFETCH(bool, windowActive);
    openChat(QStringLiteral("1001pq3"), windowActive);
    for (int i = 1; i <= count; ++i)
        fromColleague(2, QStringLiteral("李四"), QStringLiteral("第 %1 条").arg(i));
    // Taken from the model after the messages, so the expected summary uses the title the
    // conversation really has. One message expects the bare title, 200 expect the title followed
    // by that number.
    const QString title = ConversationController::instance()->source()->titleOf("1001pq2");
    const QString summary =
        count == 1 ? title : QStringLiteral("%1：%2 条新消息").arg(title).arg(count);
    // Waits for the final count, since an earlier replacement may show a smaller one. The
    // emptiness check comes first because first() needs an entry.
    QTRY_VERIFY(!m_service.shown.isEmpty() && m_service.shown.first().summary == summary);
    QCOMPARE(m_service.shown.size(), 1);
    const FakeNotifications::Shown shown = m_service.shown.first();
    QCOMPARE(shown.body, QStringLiteral("第 %1 条").arg(count));
    QCOMPARE(shown.appName, QStringLiteral("Lumora"));
    QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("cn.lumora.Lumora"));
    QVERIFY(!shown.icon.isEmpty());
    // A burst is told in a few replacements, not one call per message.
    QVERIFY2(m_service.calls <= 3, qPrintable(QString::number(m_service.calls)));

    // Another colleague has a notification of their own; the open chat none.
    fromColleague(3, QStringLiteral("王五"), QStringLiteral("在吗"));
    QTRY_COMPARE(m_service.shown.size(), windowActive ? 1 : 2);
}

void TestNotifications::readingTheChatClosesItsNotification()
{
    for (int i = 0; i < 3; ++i)
        fromColleague(2, QStringLiteral("李四"), QStringLiteral("早"));
    QTRY_COMPARE(m_service.shown.size(), 1);
    openChat(QStringLiteral("1001pq2"), true);
    QTRY_VERIFY(m_service.shown.isEmpty());
    // Read: the next message starts a new count.
    m_chats->setViewActive(false);
    fromColleague(2, QStringLiteral("李四"), QStringLiteral("还在吗"));
    const QString title = ConversationController::instance()->source()->titleOf("1001pq2");
    // A count carried over would read 4 here, the three read messages plus this one; the bare
    // title shows that it began again at 1.
    QTRY_VERIFY(!m_service.shown.isEmpty() && m_service.shown.first().summary == title);
}

void TestNotifications::membershipNoticesAreNotNews()
{
    const QString room = QStringLiteral("1700000009@conference.lumora.localhost");
    ConversationModel *conversations = ConversationController::instance()->source();
    const int unreadBefore = conversations->totalUnread();
    const QString notice = QStringLiteral(R"({"type":"groupgeneral","data":"李四加入了本群",)"
                                          R"("send_time":"1","uuid":"g-n1","name":"李四",)"
                                          R"("groupname":"研发群"})");
    m_chats->onGroupMessage(notice, room + QStringLiteral("/1001pq2/1001pq1@lumora.localhost/r/1"));
    // Shows that the notice did reach the chat, so the unchanged unread total below is not due to
    // a dropped message. The room key is the part of the address before the first slash.
    QVERIFY(m_chats->model(room)->contains(QStringLiteral("g-n1")));
    QCOMPARE(conversations->totalUnread(), unreadBefore);
    // A message after it is news: only it is notified and counted.
    const QString message = QStringLiteral(R"({"type":"text","data":"大家好","send_time":"2",)"
                                           R"("uuid":"g-m1","name":"李四","groupname":"研发群"})");
    m_chats->onGroupMessage(message,
                            room + QStringLiteral("/1001pq2/1001pq1@lumora.localhost/r/2"));
    QTRY_COMPARE(m_service.shown.size(), 1);
    QCOMPARE(m_service.shown.first().body, QStringLiteral("大家好"));
    QCOMPARE(m_service.calls, 1);
    QCOMPARE(conversations->totalUnread(), unreadBefore + 1);
}

void TestNotifications::anotherUserLeavesNoNotifications()
{
    fromColleague(2, QStringLiteral("李四"), QStringLiteral("给张三的"));
    QTRY_COMPARE(m_service.shown.size(), 1);
    Session other;
    other.begin(QStringLiteral("wangwu"), QStringLiteral("http://127.0.0.1:1"), QStringLiteral("W"),
                QJsonObject{{QStringLiteral("userId"), "3"}, {QStringLiteral("orgId"), "1001"}});
    m_chats->setSession(&other);
    QTRY_VERIFY(m_service.shown.isEmpty());
    // Put back while other is still alive, since the controller was given its address, and because
    // cleanup() works with the first user's chats.
    m_chats->setSession(&m_session);
}

int main(int argc, char **argv)
{
    // The notification's icon is drawn from the logo: a GUI application, off any screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it.
    QGuiApplication app(argc, argv);
    TestNotifications test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_notifications.moc"
