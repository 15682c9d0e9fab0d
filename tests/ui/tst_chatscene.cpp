// The scene's message list fed by the real message model, on a real window: after a burst of
// messages the list comes to rest (no frame is drawn while nothing changes), whether the chat
// was just opened, opened again after another one, or scrolled up into its history.
#include "ui/chatrow.h"
#include "ui/messagemodel.h"
#include "ui/transferitem.h"

#include <QQmlEngine>
#include <QtQml>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

namespace {

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void recordWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

ChatRow textRow(const QString &uuid, qint64 time, bool outgoing)
{
    ChatRow row;
    row.uuid = uuid;
    row.text = QStringLiteral("消息 ") + uuid;
    row.outgoing = outgoing;
    row.senderId = outgoing ? QStringLiteral("1001pq1") : QStringLiteral("1001pq2");
    row.senderName = outgoing ? QStringLiteral("张三") : QStringLiteral("李四");
    row.state = outgoing ? ChatRow::Delivered : ChatRow::Received;
    row.sendTime = time;
    return row;
}

// A chat with count messages of history, all of it there.
std::unique_ptr<MessageModel> chatWithHistory(const QString &prefix, int count)
{
    auto model = std::make_unique<MessageModel>();
    QVector<ChatRow> rows;
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 86400;
    for (int i = 0; i < count; ++i)
        rows.append(textRow(prefix + QString::number(i), start + i * 60, i % 3 == 0));
    model->addOlder(rows);
    model->setHistoryComplete(true);
    return model;
}

} // namespace

class ChatSceneTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void burstComesToRest_data();
    void burstComesToRest();

private:
    // Frames the window draws within ms, changing nothing.
    int framesWithin(int ms);
    void waitForFrame();

    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_list = nullptr;
    int m_frames = 0;
};

void ChatSceneTest::initTestCase()
{
    g_previous = qInstallMessageHandler(recordWarning);
    // The types the rows use, as the program makes them known.
    ChatRow::registerForQml();
    qmlRegisterUncreatableType<TransferItem>("Lumora.Transfers", 1, 0, "TransferItem",
                                             QStringLiteral("made by the transfer controller"));
    m_view = std::make_unique<QQuickView>();
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(600, 500);
    m_view->setSource(QUrl::fromLocalFile(QStringLiteral(LUMORA_SOURCE_DIR) +
                                          QStringLiteral("/qml/chat/MessageList.qml")));
    QVERIFY2(
        m_view->status() == QQuickView::Ready,
        qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
    m_list = m_view->rootObject();
    QVERIFY(m_list);
    connect(m_view.get(), &QQuickWindow::frameSwapped, this, [this]() { ++m_frames; });
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void ChatSceneTest::cleanupTestCase()
{
    m_list = nullptr;
    m_view.reset();
    qInstallMessageHandler(g_previous);
}

int ChatSceneTest::framesWithin(int ms)
{
    const int before = m_frames;
    QTest::qWait(ms);
    return m_frames - before;
}

void ChatSceneTest::waitForFrame()
{
    const int before = m_frames;
    m_view->update();
    QTRY_VERIFY(m_frames > before);
}

void ChatSceneTest::burstComesToRest_data()
{
    QTest::addColumn<bool>("reopened");
    QTest::addColumn<bool>("scrolledUp");
    QTest::addColumn<int>("burst");

    QTest::newRow("opened") << false << false << 500;
    QTest::newRow("opened again") << true << false << 500;
    QTest::newRow("opened again, a short burst") << true << false << 20;
    QTest::newRow("opened again, reading history") << true << true << 500;
}

void ChatSceneTest::burstComesToRest()
{
    QFETCH(bool, reopened);
    QFETCH(bool, scrolledUp);
    QFETCH(int, burst);

    auto chat = chatWithHistory(QStringLiteral("a"), 60);
    auto other = chatWithHistory(QStringLiteral("b"), 10);
    m_list->setProperty("model", QVariant::fromValue<QObject *>(chat.get()));
    waitForFrame();
    if (reopened) {
        m_list->setProperty("model", QVariant::fromValue<QObject *>(other.get()));
        waitForFrame();
        m_list->setProperty("model", QVariant::fromValue<QObject *>(chat.get()));
        waitForFrame();
    }
    if (scrolledUp) {
        QMetaObject::invokeMethod(m_list, "positionViewAtEnd");
        waitForFrame();
    }
    g_warnings.clear();

    // The messages come in a few at a time, each group in a turn of the event loop, as they
    // come off the network.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < burst; ++i) {
        chat->addNewest(textRow(QStringLiteral("n") + QString::number(i), now + i, false));
        if (i % 25 == 24)
            QCoreApplication::processEvents();
    }
    waitForFrame();

    // A second to settle, then a second in which nothing changes must draw nothing.
    framesWithin(1000);
    const int frames = framesWithin(1000);
    QVERIFY2(frames == 0, qPrintable(QStringLiteral("%1 frames drawn at rest").arg(frames)));
    for (const QString &warning : qAsConst(g_warnings))
        QVERIFY2(!warning.contains(QLatin1String("Binding loop")), qPrintable(warning));

    m_list->setProperty("model", QVariant());
    waitForFrame();
}

QTEST_MAIN(ChatSceneTest)
#include "tst_chatscene.moc"
