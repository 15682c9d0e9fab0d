/*
 * Exercises the web objects a scene creates at start-up, while the web engine must stay out of the
 * process. TransData is a single relay shared by the process, and WebRunPlatform objects share a
 * closed flag, so tests have to undo what they connect or set there. Qt Test runs the slots in the
 * order they are declared, so the start-up check comes first, before a network request is made.
 * Signals are watched with spies or lambdas, and the local server records what the request
 * carried.
 */
#include "platform/webengineplugin.h"
#include "tests/support/oaserver.h"
#include "web/transdata.h"
#include "web/webieplatform.h"
#include "web/webrunplatform.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Searches the process's own memory map, which also shows a library pulled in by linking and not
// through the plug-in. Where the map cannot be opened the answer is true, so the checks fail and
// do not pass unnoticed.
bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true;
    return maps.readAll().contains("libQt5WebEngine");
}

} // namespace

// The scene's web objects before any web window opens: nothing of the web engine is loaded,
// and what needs no window works.
class TestWebFront : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText())); }

    void startUpLoadsNoWebEngine()
    {
        {
            // The inner block destroys these objects before the checks, so their destructors are
            // covered as well.
            WebIEPlatform startUp;
            startUp.applyStartupSettings();
            WebIEPlatform sceneMade;
            TransData::instance()->setData(QStringLiteral("k"), QString(), QString());
            WebRunPlatform launcher;
            launcher._slot_returnStat();
        }
        QVERIFY(!WebEnginePlugin::isLoaded());
        QVERIFY(!webEngineMapped());
    }

    void setDataForAMissingKey()
    {
        TransData *relay = TransData::instance();
        QSignalSpy triggered(relay, &TransData::_sig_trigger);
        // An unknown key is passed on to listeners but not stored, and removing it afterwards must
        // do no harm.
        relay->setData(QStringLiteral("missing"), QStringLiteral("b"), QStringLiteral("c"));
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(triggered.first(), QVariantList({"missing", "b", "c"}));
        QVERIFY(!relay->isExist(QStringLiteral("missing")));
        relay->removeData(QStringLiteral("missing"));
        QVERIFY(!relay->isExist(QStringLiteral("missing")));
    }

    void relayOrder_data()
    {
        QTest::addColumn<QStringList>("message");
        QTest::newRow("words") << QStringList{"groupId=1", "2,3", "ADD_GROUPUSER_LIST"};
        // Empty strings must still be relayed: the expected entries are then just the three
        // prefixes.
        QTest::newRow("all empty") << QStringList{"", "", ""};
    }
    void relayOrder()
    {
        QFETCH(QStringList, message);
        WebRunPlatform launcher;
        // One list shared by three listeners shows the order between signals, which separate spies
        // could not. The connections are direct, so it is filled when the slot returns.
        QStringList order;
        connect(&launcher, &WebRunPlatform::_sig_webgetDatal, this,
                [&](QString a, QString b, QString c) { order << "webgetDatal:" + a + b + c; });
        connect(&launcher, &WebRunPlatform::sigReplyMessage, this,
                [&](QString a) { order << "reply:" + a; });
        connect(TransData::instance(), &TransData::_sig_trigger, this,
                [&](QString a, QString b, QString c) { order << "trigger:" + a + b + c; });
        launcher._slot_webgetData(message.at(0), message.at(1), message.at(2));
        // The relay outlives this test, while the lambda refers to a local list; left connected, a
        // later setData() would write into a destroyed object.
        disconnect(TransData::instance(), nullptr, this, nullptr);
        const QString all = message.join(QString());
        // The reply carries only the first string, the other two signals all three.
        QCOMPARE(order,
                 QStringList({"webgetDatal:" + all, "reply:" + message.at(0), "trigger:" + all}));
    }

    void closedFlagIsSharedAndClearedWhateverTheArgument()
    {
        // Two objects, because the flag set through one must be read through the other. The test
        // expects it to be clear at the start and leaves it clear.
        WebRunPlatform first;
        WebRunPlatform second;
        QSignalSpy closed(&first, &WebRunPlatform::_sig_close);
        QVERIFY(!second._slot_returnStat());
        first._slot_close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(second._slot_returnStat());
        // Even true clears the flag; the argument has no influence.
        second._slot_setStat(true);
        QVERIFY(!first._slot_returnStat());
    }

    void requestCarriesTheCookieAndAnswersEvenOnError()
    {
        WebRunPlatform launcher;
        QSignalSpy replied(&launcher, &WebRunPlatform::sigReplyMessage);
        m_oa.clearRequests();
        // A session the server does not know: HTTP 401 with a page.
        launcher._slot_request(m_oa.url(QStringLiteral("/oa/web/home")), QStringLiteral("s-42"));
        // An HTTP error still produces a reply holding the body of the page, and exactly one.
        QVERIFY(replied.wait(10000));
        QCOMPARE(replied.count(), 1);
        QVERIFY(replied.first().first().toString().contains(QStringLiteral("请先登录")));
        const QJsonArray seen = m_oa.requests();
        QCOMPARE(seen.size(), 1);
        // The bare session id handed to the slot is sent as the value of the JSESSIONID1 cookie.
        QCOMPARE(seen.first().toObject().value(QStringLiteral("cookie")).toArray(),
                 QJsonArray({"JSESSIONID1=s-42"}));
        QVERIFY(!webEngineMapped());
    }

private:
    TestSupport::OaServer m_oa;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestWebFront test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webfront.moc"
