/*
 * Drives bridged web windows against a local OA test server and checks what commands sent by page
 * script do to the windows, the launcher and the shared TransData object, and how windows treat
 * late titles, foreign pages, dead page processes, passwords, certificates and script dialogs. A
 * typical test opens a window through a WebRunPlatform, waits for the page's bridge, runs
 * send(...) in the page and watches signal spies. Pages work asynchronously, so results are polled
 * with a time limit, and the absence of an effect is checked after a short wait. The engine keeps
 * credentials and accepted certificates for the whole run, so the order of those rows and tests
 * matters.
 */
#include "shell/fileio.h"
#include "tests/support/capturedlog.h"
#include "tests/support/oaserver.h"
#include "tests/support/scripteddialogs.h"
#include "tests/web/webtestkit.h"
#include "web/transdata.h"
#include "web/webrunplatform.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

#include <csignal>

using WebTestKit::runJs;
using WebTestKit::topLevelViews;
using WebTestKit::waitForJs;
using WebTestKit::waitForUrl;

// Bridged web windows: what pages of the OA test server send through "interface", and how
// the windows and the launcher act on it.
class TestWebWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void urlAloneOpensAMaximizedWindowTitledByItsPage();
    void sendMessageReachesEveryBridgedWindow_data();
    void sendMessageReachesEveryBridgedWindow();
    void closeWindowsMatchesTheWindowUrl_data();
    void closeWindowsMatchesTheWindowUrl();
    void groupMemberWords_data();
    void groupMemberWords();
    void childWindowUrlHead_data();
    void childWindowUrlHead();
    void maxshowFollowsRestoreAndMinimize();
    void lateTitleLeavesTheWindowTitle();
    void commandsFromPagesOffTheOaServerAreIgnored_data();
    void commandsFromPagesOffTheOaServerAreIgnored();
    void sessionIdStaysOutOfLogAndTitles();
    void bridgeFloodFromAForeignPageIsLoggedOnce();
    void deadPageProcessOffersReload_data();
    void deadPageProcessOffersReload();
    void passwordIsAskedOnce_data();
    void passwordIsAskedOnce();
    void unverifiedCertificateIsAskedOnce_data();
    void unverifiedCertificateIsAskedOnce();
    void javaScriptDialogsAnswerThePage_data();
    void javaScriptDialogsAnswerThePage();
    void alertLeavesOtherWindowsWorking();
    void windowClosedUnderItsDialog_data();
    void windowClosedUnderItsDialog();

private:
    // The query is appended as it stands, so callers include the question mark. Different queries,
    // such as ?n=1 and ?n=2, give windows of the same page different addresses.
    QString page(const QString &query = QString()) const
    {
        return m_oa.url(QStringLiteral("/oa/pages/bridge.html") + query);
    }
    // Opens a launcher window and waits until its page's bridge is ready.
    QWebEngineView *open(WebRunPlatform &launcher, const QString &url, bool maxshow = true,
                         const QString &urlHead = QString());
    // Sets the address that decides which pages count as the OA server's and may send commands.
    void setOaAddress(const QString &address)
    {
        m_io.writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), address);
    }

    // Requests the OA server received for a path, oldest first.
    QList<QJsonObject> requestsFor(const QString &path)
    {
        QList<QJsonObject> found;
        for (const QJsonValue &request : m_oa.requests())
            if (request.toObject().value(QStringLiteral("path")).toString() == path)
                found << request.toObject();
        return found;
    }

    TestSupport::OaServer m_oa;
    // A second server for the certificate test, which starts it at its first row and keeps it for
    // the next.
    TestSupport::OaServer m_tls;
    TestSupport::ScriptedDialogs m_dialogs;
    FileIo m_io;
};

void TestWebWindows::initTestCase()
{
    // Installed first, so that messages from the server's start onwards are captured too.
    TestSupport::installLogCapture();
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
    m_io.initDataFolder();
}

void TestWebWindows::init()
{
    // Written back for each row, because the test for pages off the OA server sets other
    // addresses.
    setOaAddress(m_oa.baseUrl());
    m_dialogs.reset();
}

void TestWebWindows::cleanup()
{
    // Switched off first, so that a dialog that comes up while the others are dismissed, such as
    // the second of two queued alerts, is not held as well.
    m_dialogs.holdOpenDialogs = false;
    for (const QPointer<QDialog> &dialog : qAsConst(m_dialogs.heldDialogs)) {
        // The pointer is null when the dialog has already gone, with its answer or with its
        // window.
        if (dialog)
            dialog->reject();
    }
    // The launchers are locals of the tests and are gone by now, so leftover windows are found
    // through the list of top-level views.
    for (QWebEngineView *view : topLevelViews("sigWebEngnie"))
        view->close();
    QTRY_VERIFY_WITH_TIMEOUT(topLevelViews("sigWebEngnie").isEmpty(), 10000);
}

QWebEngineView *TestWebWindows::open(WebRunPlatform &launcher, const QString &url, bool maxshow,
                                     const QString &urlHead)
{
    // The window is found by comparing the views before and after the call, so that those a test
    // opened earlier are not taken for the new one.
    const QList<QWebEngineView *> before = topLevelViews("sigWebEngnie");
    launcher._vNewWindows(url, QStringLiteral("标题"), maxshow, urlHead);
    QWebEngineView *opened = nullptr;
    for (QWebEngineView *view : topLevelViews("sigWebEngnie")) {
        if (!before.contains(view))
            opened = view;
    }
    // The script can run before the document has a body, hence the test for it. A window that did
    // not open and a page that did not get ready both give null.
    if (opened && !waitForJs(opened, QStringLiteral("document.body && "
                                                    "document.body.getAttribute('data-ready') "
                                                    "=== '1'")))
        return nullptr;
    return opened;
}

void TestWebWindows::urlAloneOpensAMaximizedWindowTitledByItsPage()
{
    WebRunPlatform launcher;
    // Only the address is passed, so the title, the maximized state and the head take their
    // defaults, which the checks below pin down.
    launcher._vNewWindows(m_oa.url(QStringLiteral("/oa/pages/latetitle.html")));
    const QList<QWebEngineView *> views = topLevelViews("sigWebEngnie");
    QCOMPARE(views.size(), 1);
    QWebEngineView *view = views.first();
    // Read before the page has delivered a title, so this is the stand-by title; the page's first
    // title takes its place at the end.
    QCOMPARE(view->windowTitle(), QStringLiteral("oa办公"));
    // The window state is a set of flags, so one bit is tested instead of the whole value being
    // compared.
    QVERIFY(view->windowState() & Qt::WindowMaximized);
    QCOMPARE(view->property("maxshow").toBool(), true);
    QCOMPARE(view->property("urlHead").toString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(view->windowTitle(), QStringLiteral("首次标题"), 20000);
}

void TestWebWindows::sendMessageReachesEveryBridgedWindow_data()
{
    QTest::addColumn<QString>("msg1");
    QTest::addColumn<bool>("closes");
    QTest::newRow("message") << "sendMessage" << true;
    // The word stands between other text here, which shows that it counts wherever it appears in
    // the message.
    QTest::newRow("room name") << "a clickRoomNameWeb b" << false;
    QTest::newRow("dismiss") << "dismissRoom" << false;
    QTest::newRow("recover") << "recoverRoom" << false;
}

void TestWebWindows::sendMessageReachesEveryBridgedWindow()
{
    QFETCH(QString, msg1);
    QFETCH(bool, closes);
    WebRunPlatform launcher;
    QWebEngineView *first = open(launcher, page(QStringLiteral("?n=1")));
    QWebEngineView *second = open(launcher, page(QStringLiteral("?n=2")));
    QVERIFY(first && second);
    // The third window is opened by the page itself, not by the launcher, and must react in the
    // same way.
    runJs(first, QStringLiteral("window.open('/oa/pages/bridge.html?n=3')"));
    QTRY_COMPARE_WITH_TIMEOUT(topLevelViews("sigWebEngnie").size(), 3, 10000);
    QWebEngineView *popUp = nullptr;
    for (QWebEngineView *view : topLevelViews("sigWebEngnie")) {
        if (view != first && view != second)
            popUp = view;
    }
    QVERIFY(waitForJs(popUp, QStringLiteral("document.body.getAttribute('data-ready') === '1'")));
    // The launcher gave this window no title, so it bears the one of its page.
    QCOMPARE(popUp->windowTitle(), QStringLiteral("OA 桥接页面"));

    // The spies are set up before the command is sent, as a signal emitted earlier would not be
    // counted.
    QSignalSpy triggered(TransData::instance(), &TransData::_sig_trigger);
    QSignalSpy reported(&launcher, &WebRunPlatform::_sig_webgetDatal);
    runJs(second, QStringLiteral("send('%1', '{}', 'SEND_MSG')").arg(msg1));
    // All three windows act on it, and the scene hears the one command once.
    QTRY_COMPARE_WITH_TIMEOUT(triggered.count(), 1, 10000);
    QCOMPARE(triggered.first(), QVariantList({msg1, "{}", "SEND_MSG"}));
    if (closes) {
        QTRY_VERIFY_WITH_TIMEOUT(topLevelViews("sigWebEngnie").isEmpty(), 10000);
    } else {
        // Gives a window that closes by mistake the time to do so before the windows are counted.
        QTest::qWait(200);
        QCOMPARE(topLevelViews("sigWebEngnie").size(), 3);
    }
    // Counted again after the windows have reacted: with three windows hearing the command, a
    // repeat could still have come in after the first count.
    QCOMPARE(triggered.count(), 1);
    // A SEND_MSG command goes to the shared object only; the launcher does not report it.
    QCOMPARE(reported.count(), 0);
}

void TestWebWindows::closeWindowsMatchesTheWindowUrl_data()
{
    QTest::addColumn<bool>("matching");
    QTest::newRow("one window's URL") << true;
    QTest::newRow("no window's URL") << false;
}

void TestWebWindows::closeWindowsMatchesTheWindowUrl()
{
    QFETCH(bool, matching);
    WebRunPlatform launcher;
    // Guarded pointers, because a closed window is deleted and the test has to notice that without
    // touching it.
    QPointer<QWebEngineView> first = open(launcher, page(QStringLiteral("?n=1")));
    QPointer<QWebEngineView> second = open(launcher, page(QStringLiteral("?n=2")));
    QVERIFY(first && second);
    // The address is taken from the view, in the form the window itself holds. In the other row,
    // n=9 belongs to no open window.
    const QString target = matching ? second->url().toString() : page(QStringLiteral("?n=9"));
    QSignalSpy closed(&launcher, &WebRunPlatform::_sig_close);
    runJs(first, QStringLiteral("send('', '%1', 'CLOSEWINDOWS')").arg(target));
    if (matching) {
        QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 10000);
        QCOMPARE(closed.count(), 1);
    } else {
        // The page's own echo of the command is the sign the dispatch is over.
        QVERIFY(waitForJs(first, QStringLiteral("heard.length === 1")));
        // A little more time after the echo, so that a late close of the wrong window would show.
        QTest::qWait(100);
        QVERIFY(second);
    }
    // The sender stays open in both rows: sending the command does not close a window whose
    // address differs from the target.
    QVERIFY(first);
}

void TestWebWindows::groupMemberWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("closes");
    QTest::newRow("add") << "ADD_GROUPUSER_LIST" << true;
    QTest::newRow("remove") << "DEL_GROUPUSER_LIST" << false;
}

void TestWebWindows::groupMemberWords()
{
    QFETCH(QString, word);
    QFETCH(bool, closes);
    WebRunPlatform launcher;
    QWebEngineView *first = open(launcher, page(QStringLiteral("?n=1")));
    QWebEngineView *second = open(launcher, page(QStringLiteral("?n=2")));
    QVERIFY(first && second);
    QSignalSpy reported(&launcher, &WebRunPlatform::_sig_webgetDatal);
    QSignalSpy replies(&launcher, &WebRunPlatform::sigReplyMessage);
    QSignalSpy triggered(TransData::instance(), &TransData::_sig_trigger);
    QSignalSpy closed(&launcher, &WebRunPlatform::_sig_close);
    // Set to false beforehand, so that the true expected after an ADD_GROUPUSER_LIST can only come
    // from the command.
    launcher._slot_setStat(false);
    runJs(first, QStringLiteral("send('groupId=1001', '2,3', '%1')").arg(word));
    // Both windows report the command; the launcher and the scene hear it once.
    QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 10000);
    QCOMPARE(reported.first(), QVariantList({"groupId=1001", "2,3", word}));
    // The reply carries only the first part of the command, the group id, without the list of
    // members.
    QCOMPARE(replies.count(), 1);
    QCOMPARE(replies.first().first().toString(), QStringLiteral("groupId=1001"));
    QCOMPARE(triggered.count(), 1);
    if (closes) {
        // One close signal for each of the two windows, although the command itself was reported
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 2, 10000);
        QVERIFY(launcher._slot_returnStat());
        QVERIFY(topLevelViews("sigWebEngnie").isEmpty());
    } else {
        // DEL_GROUPUSER_LIST is reported in the same way but leaves the windows and the launcher's
        // state alone, which is why later tests use it as a harmless probe.
        QTest::qWait(200);
        QCOMPARE(closed.count(), 0);
        QVERIFY(!launcher._slot_returnStat());
        QCOMPARE(topLevelViews("sigWebEngnie").size(), 2);
    }
}

void TestWebWindows::childWindowUrlHead_data()
{
    QTest::addColumn<bool>("fromPopUp");
    QTest::newRow("launcher with a head") << false;
    QTest::newRow("pop-up, empty head") << true;
}

void TestWebWindows::childWindowUrlHead()
{
    QFETCH(bool, fromPopUp);
    WebRunPlatform launcher;
    const QString head = m_oa.url(QStringLiteral("/oa/pages/"));
    // The row also decides maxshow: the opener is maximized in the launcher row and not in the
    // pop-up row. The check on the child's window state relies on this.
    QWebEngineView *opener = open(launcher, page(), !fromPopUp, head);
    QVERIFY(opener);
    QCOMPARE(opener->property("urlHead").toString(), head);
    if (fromPopUp) {
        runJs(opener, QStringLiteral("window.open('/oa/pages/bridge.html?popup=1')"));
        QTRY_COMPARE_WITH_TIMEOUT(topLevelViews("sigWebEngnie").size(), 2, 10000);
        for (QWebEngineView *view : topLevelViews("sigWebEngnie")) {
            if (view != opener)
                opener = view;
        }
        QVERIFY(waitForJs(opener, QStringLiteral("document.body.getAttribute('data-ready') "
                                                 "=== '1'")));
    }
    // The child's own page sends a message at once; child windows are bridged to an object
    // no window listens to, so it has no effect.
    const QString relative = QStringLiteral("bridge.html?child=1&word=SEND_MSG&msg1=fromChild");
    // A window puts its head in front of the address it is sent. The launcher's window turns
    // "bridge.html?child=1..." into the full address by itself, while the pop-up has an empty head
    // and must be sent the full one.
    const QString msg1 = fromPopUp ? head + relative : relative;
    QSignalSpy triggered(TransData::instance(), &TransData::_sig_trigger);
    // Taken just before the command, so that the windows it opens are the only new ones.
    const QList<QWebEngineView *> before = topLevelViews("sigWebEngnie");
    runJs(opener, QStringLiteral("send('%1', '子窗口', 'web_child_url')").arg(msg1));
    // Every window bridged to the shared object acts on the command: from the pop-up, its
    // opener opens a child too (with its own head in front).
    const int children = fromPopUp ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(topLevelViews("sigWebEngnie").size(), before.size() + children,
                              10000);
    QWebEngineView *child = nullptr;
    for (QWebEngineView *view : topLevelViews("sigWebEngnie")) {
        // In the pop-up row the opener's child has the head in front of an address that is already
        // complete, so child=1 appears in both. Only the comparison with the whole address picks
        // the right one.
        if (!before.contains(view) && waitForUrl(view, QStringLiteral("child=1")) &&
            view->url().toString() == head + relative)
            child = view;
    }
    QVERIFY(child);
    QVERIFY(waitForJs(child, QStringLiteral("document.body.getAttribute('data-ready') === '1'")));
    QCOMPARE(child->windowTitle(), QStringLiteral("子窗口"));
    // The opener's maxshow decides: the launcher was maximized, the pop-up's opener not.
    QCOMPARE(bool(child->windowState() & Qt::WindowMaximized), !fromPopUp);
    // Leaves time for the child's own message to do something, were anyone listening; a SEND_MSG
    // heard by the windows would have been triggered.
    QTest::qWait(200);
    QCOMPARE(triggered.count(), 0);
    QVERIFY(child->isVisible());
}

void TestWebWindows::maxshowFollowsRestoreAndMinimize()
{
    WebRunPlatform launcher;
    QWebEngineView *view = open(launcher, page(), true);
    QVERIFY(view);
    QVERIFY(view->property("maxshow").toBool());
    // Restoring a window does not touch maxshow; minimizing clears it and maximizing sets it. The
    // steps go through these changes in turn, starting from true.
    view->setWindowState(Qt::WindowNoState);
    QVERIFY(view->property("maxshow").toBool());
    view->setWindowState(Qt::WindowMinimized);
    QVERIFY(!view->property("maxshow").toBool());
    view->setWindowState(Qt::WindowMaximized);
    QVERIFY(view->property("maxshow").toBool());
    // Minimized last, so maxshow is false when the page asks for a child window, and the child
    // must not come up maximized.
    view->setWindowState(Qt::WindowMinimized);

    const QList<QWebEngineView *> before = topLevelViews("sigWebEngnie");
    runJs(view, QStringLiteral("send('/oa/pages/latetitle.html', '子窗口', 'web_child_url')"));
    QTRY_COMPARE_WITH_TIMEOUT(topLevelViews("sigWebEngnie").size(), 2, 10000);
    for (QWebEngineView *other : topLevelViews("sigWebEngnie")) {
        if (!before.contains(other))
            QVERIFY(!(other->windowState() & Qt::WindowMaximized));
    }
}

void TestWebWindows::lateTitleLeavesTheWindowTitle()
{
    WebRunPlatform launcher;
    launcher._vNewWindows(m_oa.url(QStringLiteral("/oa/pages/latetitle.html")),
                          QStringLiteral("标题"), false);
    // value(0) gives null for an empty list, so a window that failed to open ends in a failed
    // check and not in a crash.
    QWebEngineView *view = topLevelViews("sigWebEngnie").value(0);
    QVERIFY(view);
    // The view's own title follows the engine to the later one. Waiting for that first makes sure
    // the window title had its chance to change too.
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("后来的标题"), 20000);
    QCOMPARE(view->windowTitle(), QStringLiteral("首次标题"));
}

void TestWebWindows::commandsFromPagesOffTheOaServerAreIgnored_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepted");
    // Usable here because the server is started in initTestCase, before any rows are made.
    const QString port = QString::number(m_oa.port());
    QTest::newRow("OA origin") << "http://127.0.0.1:" + port << "127.0.0.1" << true;
    QTest::newRow("bare address") << "127.0.0.1:" + port << "127.0.0.1" << true;
    QTest::newRow("other host name") << "http://127.0.0.1:" + port << "localhost" << false;
    QTest::newRow("other port") << QStringLiteral("http://127.0.0.1:1") << "127.0.0.1" << false;
}

void TestWebWindows::commandsFromPagesOffTheOaServerAreIgnored()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(bool, accepted);
    setOaAddress(address);
    TestSupport::clearCapturedLog();
    WebRunPlatform launcher;
    // The page sends the command by itself when it loads, so the test runs no script in it.
    QString url = page(QStringLiteral("?word=SEND_MSG&msg1=fromPage"));
    // Only the window's address changes host; the configured OA address stays as the row gives it.
    url.replace(QStringLiteral("127.0.0.1"), host);
    QSignalSpy triggered(TransData::instance(), &TransData::_sig_trigger);
    launcher._vNewWindows(url, QStringLiteral("标题"), false);
    QPointer<QWebEngineView> view = topLevelViews("sigWebEngnie").value(0);
    QVERIFY(view);
    if (accepted) {
        QTRY_COMPARE_WITH_TIMEOUT(triggered.count(), 1, 10000);
        // An accepted SEND_MSG with this text also closes the window, hence the guarded pointer.
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 10000);
    } else {
        // The log entry shows that the command arrived and was turned down. Without waiting for
        // it, a count of zero could simply mean the page had not sent anything yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            TestSupport::capturedLog().contains(QLatin1String("off the OA server ignored")), 10000);
        QCOMPARE(triggered.count(), 0);
        QVERIFY(view);
    }
}

void TestWebWindows::sessionIdStaysOutOfLogAndTitles()
{
    TestSupport::clearCapturedLog();
    WebRunPlatform launcher;
    // A page without a title: the engine gives its address as the title.
    launcher._vNewWindows(m_oa.url(QStringLiteral("/oa/pages/none?JSESSIONID1=secret77")),
                          QStringLiteral("JSESSIONID1=secret77"), false,
                          m_oa.url(QStringLiteral("/oa/?JSESSIONID1=secret77")));
    QWebEngineView *bare = topLevelViews("sigWebEngnie").value(0);
    QVERIFY(bare);
    QTRY_VERIFY_WITH_TIMEOUT(bare->title().contains(QLatin1String("/oa/pages/none")), 20000);
    QVERIFY(!bare->windowTitle().contains(QLatin1String("secret77")));
    // The second window has a working bridge, whose log entry is awaited below; the log is then
    // searched for both windows at once.
    QWebEngineView *bridged = open(launcher, page(QStringLiteral("?JSESSIONID1=secret77")));
    QVERIFY(bridged);
    QTRY_VERIFY_WITH_TIMEOUT(
        TestSupport::capturedLog().contains(QLatin1String("bridge page opened at")), 10000);
    QVERIFY(!TestSupport::capturedLog().contains(QLatin1String("secret77")));
    QVERIFY(!bridged->windowTitle().contains(QLatin1String("secret77")));
}

void TestWebWindows::bridgeFloodFromAForeignPageIsLoggedOnce()
{
    // A server of its own: a foreign origin no other test has been refused on.
    TestSupport::OaServer foreign;
    QVERIFY2(foreign.start(), qPrintable(foreign.errorText()));
    WebRunPlatform launcher;
    QSignalSpy triggered(TransData::instance(), &TransData::_sig_trigger);
    const QString url =
        foreign.url(QStringLiteral("/oa/pages/flood.html?n=5000&JSESSIONID1=flood9"));
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(foreign.port());
    // The log is not cleared here. Its length is noted instead, so that only what this test adds
    // is looked at.
    const int before = TestSupport::capturedLog().size();
    launcher._vNewWindows(url, QStringLiteral("标题"), false);
    QWebEngineView *view = topLevelViews("sigWebEngnie").value(0);
    QVERIFY(view);
    // The page sets this mark when it is done, so the log is read after the flood and not in the
    // middle of it.
    QVERIFY(waitForJs(view, QStringLiteral("document.body && "
                                           "document.body.getAttribute('data-done') === '1'")));
    const QString written = TestSupport::capturedLog().mid(before);
    QCOMPARE(triggered.count(), 0);
    QCOMPARE(written.count(QLatin1String("off the OA server ignored")), 1);
    // The entry names the origin and the command word only; the page's path and query must not be
    // in it.
    QVERIFY(written.contains(origin + QStringLiteral(" SEND_MSG")));
    QVERIFY(!written.contains(QLatin1String("flood.html")));
    QVERIFY(!written.contains(QLatin1String("flood9")));
    // A limit on all that was written, so that a flood worded in some other way is caught as well.
    QVERIFY2(written.size() < 1000, qPrintable(QString::number(written.size())));
    QVERIFY(view->isVisible());
}

void TestWebWindows::deadPageProcessOffersReload_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("reload") << int(QMessageBox::Yes);
    QTest::newRow("leave it") << int(QMessageBox::No);
}

void TestWebWindows::deadPageProcessOffersReload()
{
    QFETCH(int, answer);
    WebRunPlatform launcher;
    QWebEngineView *view = open(launcher, page(QStringLiteral("?n=1")));
    QVERIFY(view);
    // Kept to tell a new page process from the old one after the reload.
    const qint64 pid = view->page()->renderProcessPid();
    QVERIFY(pid > 0);
    // The answer is queued before the process is killed, because the question can come up as soon
    // as its end is noticed.
    m_dialogs.questionAnswers = {answer};
    QSignalSpy ended(view, &QWebEngineView::renderProcessTerminated);
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    // SIGKILL cannot be caught or ignored, so the page process ends whatever it is doing.
    QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
    QVERIFY(ended.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.boxes.size(), 1, 10000);
    // Boxes are recorded as title, bar and text. The exit code stands between the two parts
    // checked here and is left open.
    QVERIFY2(m_dialogs.boxes.first().startsWith(
                 "Render process killed|Render process exited with code: "),
             qPrintable(m_dialogs.boxes.first()));
    QVERIFY(m_dialogs.boxes.first().endsWith("\nDo you want to reload the page ?"));
    if (answer == int(QMessageBox::Yes)) {
        // A new page process, and the page's bridge reaches the client again.
        QTRY_VERIFY_WITH_TIMEOUT(loads.contains(QVariantList{true}), 20000);
        QVERIFY(waitForJs(view, QStringLiteral("document.body && "
                                               "document.body.getAttribute('data-ready') "
                                               "=== '1'")));
        QVERIFY(view->page()->renderProcessPid() != pid);
        QSignalSpy reported(&launcher, &WebRunPlatform::_sig_webgetDatal);
        runJs(view, QStringLiteral("send('groupId=1001', '3', 'DEL_GROUPUSER_LIST')"));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 10000);
    } else {
        QTest::qWait(300);
        // A pid of 0 means that the page has no process, so nothing was restarted behind the
        // user's back.
        QCOMPARE(view->page()->renderProcessPid(), qint64(0));
        QVERIFY(!loads.contains(QVariantList{true}));
    }
    // One dead process leads to one question, in either row.
    QCOMPARE(m_dialogs.boxes.size(), 1);
}

void TestWebWindows::passwordIsAskedOnce_data()
{
    QTest::addColumn<bool>("accepted");
    // The engine keeps accepted credentials for the rest of the run: cancelled first.
    QTest::newRow("cancelled") << false;
    QTest::newRow("signed in") << true;
}

void TestWebWindows::passwordIsAskedOnce()
{
    QFETCH(bool, accepted);
    QString info;
    // The fields are filled in before cancelling too, so the cancelled row shows that typed
    // credentials are not sent after a refusal.
    m_dialogs.dialogAnswer = [&](QDialog *dialog) {
        info = dialog->findChild<QLabel *>(QStringLiteral("m_infoLabel"))->text();
        dialog->findChild<QLineEdit *>(QStringLiteral("m_userNameLineEdit"))
            ->setText(QStringLiteral("zhangsan"));
        dialog->findChild<QLineEdit *>(QStringLiteral("m_passwordLineEdit"))
            ->setText(QStringLiteral("demo123"));
        return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    // The number of requests is compared exactly below, so those of earlier rows have to go.
    m_oa.clearRequests();
    WebRunPlatform launcher;
    launcher._vNewWindows(m_oa.url(QStringLiteral("/oa/pages/auth")), QStringLiteral("标题"),
                          false);
    QWebEngineView *view = topLevelViews("sigWebEngnie").value(0);
    QVERIFY(view);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(20000));
    // Time for a second prompt to appear, if the window were to ask again.
    QTest::qWait(500);
    // Dialogs other than message boxes are recorded by title and class name.
    QCOMPARE(m_dialogs.boxes, QStringList{"Authentication Required|PasswordDialog"});
    QCOMPARE(info, QStringLiteral("Enter username and password for \"Lumora OA\" at %1")
                       .arg(m_oa.url(QStringLiteral("/oa/pages/auth"))));
    const QString body = runJs(view, QStringLiteral("document.body.innerText")).toString();
    QCOMPARE(body.contains(QLatin1String("authenticated")), accepted);
    // One request without credentials, and one with them only when the user gave them:
    // never a round of empty ones.
    const QList<QJsonObject> seen = requestsFor(QStringLiteral("/oa/pages/auth"));
    // Signed in, the page is requested twice: once without credentials, which the server refuses,
    // and once with them. Cancelled, it stays at the first request.
    QCOMPARE(seen.size(), accepted ? 2 : 1);
    int withCredentials = 0;
    for (const QJsonObject &request : seen) {
        for (const QJsonValue &header : request.value(QStringLiteral("headers")).toArray()) {
            if (header.toArray().at(0).toString().compare(QLatin1String("Authorization"),
                                                          Qt::CaseInsensitive) == 0)
                ++withCredentials;
        }
    }
    QCOMPARE(withCredentials, accepted ? 1 : 0);
}

void TestWebWindows::unverifiedCertificateIsAskedOnce_data()
{
    QTest::addColumn<bool>("accepted");
    // The engine remembers an accepted certificate for the rest of the run: refused first.
    QTest::newRow("stay off") << false;
    QTest::newRow("go on") << true;
}

void TestWebWindows::unverifiedCertificateIsAskedOnce()
{
    QFETCH(bool, accepted);
    // Both rows share the running server and so its port, which keeps the address the same for the
    // engine.
    if (!m_tls.isRunning())
        QVERIFY2(m_tls.start(true), qPrintable(m_tls.errorText()));
    QString error;
    m_dialogs.dialogAnswer = [&](QDialog *dialog) {
        // The text is copied while the dialog is up; the label may be gone by the time of the
        // checks.
        error = dialog->findChild<QLabel *>(QStringLiteral("m_errorLabel"))->text();
        return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    WebRunPlatform launcher;
    launcher._vNewWindows(
        QStringLiteral("https://127.0.0.1:%1/oa/pages/latetitle.html").arg(m_tls.httpsPort()),
        QStringLiteral("标题"), false);
    QWebEngineView *view = topLevelViews("sigWebEngnie").value(0);
    QVERIFY(view);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(20000));
    // A refused certificate ends the load as failed, an accepted one as successful, so the result
    // equals the row's answer.
    QCOMPARE(loaded.first().first().toBool(), accepted);
    QTest::qWait(500);
    QCOMPARE(m_dialogs.boxes, QStringList{"Certificate Error|CertificateErrorDialog"});
    // The wording comes from the engine, so the test asks only that the user is told something.
    QVERIFY(!error.isEmpty());
    if (accepted)
        QTRY_COMPARE_WITH_TIMEOUT(view->windowTitle(), QStringLiteral("首次标题"), 10000);
}

void TestWebWindows::javaScriptDialogsAnswerThePage_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("result");
    // The %1 stands for the page's address, which the test fills in because the server's port is
    // known only at run time.
    QTest::newRow("confirm, OK") << "String(confirm('删除吗?'))" << int(QMessageBox::Ok)
                                 << "Javascript Confirm - %1|删除吗?"
                                 << "true";
    QTest::newRow("confirm, cancel") << "String(confirm('删除吗?'))" << int(QMessageBox::Cancel)
                                     << "Javascript Confirm - %1|删除吗?"
                                     << "false";
    // The typed text is added to the default 旧, so the result "旧 新" shows both that the default
    // was offered and that the change came back.
    QTest::newRow("prompt, typed") << "String(prompt('名称', '旧'))" << int(QDialog::Accepted)
                                   << "Javascript Prompt - %1|PromptDialog"
                                   << "旧 新";
    // A cancelled prompt gives the page null, which String() turns into "null", although the
    // dialog's text was changed before it was cancelled.
    QTest::newRow("prompt, cancelled") << "String(prompt('名称', '旧'))" << int(QDialog::Rejected)
                                       << "Javascript Prompt - %1|PromptDialog"
                                       << "null";
}

void TestWebWindows::javaScriptDialogsAnswerThePage()
{
    QFETCH(QString, script);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(QString, result);
    WebRunPlatform launcher;
    QWebEngineView *view = open(launcher, page(QStringLiteral("?JSESSIONID1=secret77")));
    QVERIFY(view);
    // The same number serves both ways of answering: a message box takes it from this list, and an
    // input dialog gets it from the function below.
    m_dialogs.questionAnswers = {answer};
    m_dialogs.dialogAnswer = [&](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (input)
            input->setTextValue(input->textValue() + QStringLiteral(" 新"));
        return answer;
    };
    QCOMPARE(runJs(view, script).toString(), result);
    // The comparison covers the whole list, so exactly one dialog came up. The address in its
    // title ends at the question mark, since the id was the only parameter.
    QCOMPARE(m_dialogs.boxes, QStringList{asked.arg(m_oa.url(QStringLiteral("/oa/pages/"
                                                                            "bridge.html?")))});
    QVERIFY(!m_dialogs.boxes.first().contains(QLatin1String("secret77")));
}

void TestWebWindows::alertLeavesOtherWindowsWorking()
{
    WebRunPlatform launcher;
    QWebEngineView *first = open(launcher, page(QStringLiteral("?n=1")));
    QVERIFY(first);
    m_dialogs.holdOpenDialogs = true;
    // The page goes on past its alerts; they are shown one at a time, over their window only.
    QCOMPARE(runJs(first, QStringLiteral("alert('一'); alert('二'); 'past'")).toString(),
             QStringLiteral("past"));
    // The second alert waits its turn: only one dialog is up although the script has already
    // called alert twice.
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.heldDialogs.size(), 1, 10000);
    QPointer<QDialog> shown = m_dialogs.heldDialogs.first();
    // Window modality blocks the parent window only; an application-modal dialog would shut out
    // the second window opened below.
    QCOMPARE(shown->windowModality(), Qt::WindowModal);
    QCOMPARE(shown->parentWidget(), static_cast<QWidget *>(first));

    // While it is up, another window opens, loads and talks to the client.
    QWebEngineView *second = open(launcher, page(QStringLiteral("?n=2")));
    QVERIFY(second);
    QSignalSpy reported(&launcher, &WebRunPlatform::_sig_webgetDatal);
    runJs(second, QStringLiteral("send('groupId=1001', '3', 'DEL_GROUPUSER_LIST')"));
    // Both windows are bridged to the shared object; the command reaches the client once.
    QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 10000);
    // The second alert is still held back, as nobody has answered the first.
    QCOMPARE(m_dialogs.heldDialogs.size(), 1);

    m_dialogs.answer(shown);
    // Answered dialogs keep their entry in the list, so the next alert makes two entries while the
    // pointer to the first becomes null.
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.heldDialogs.size(), 2, 10000);
    QTRY_VERIFY(shown.isNull());
    const QString base = m_oa.url(QStringLiteral("/oa/pages/bridge.html?n=1"));
    QCOMPARE(m_dialogs.boxes, QStringList({"Javascript Alert - " + base + "|一",
                                           "Javascript Alert - " + base + "|二"}));
}

void TestWebWindows::windowClosedUnderItsDialog_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("script");
    // The timer lets the script return before the dialog opens; otherwise runJs would be waiting
    // for an answer while the window is closed.
    QTest::newRow("alert") << "/oa/pages/bridge.html"
                           << "setTimeout(() => alert('a'), 0)";
    QTest::newRow("confirm") << "/oa/pages/bridge.html"
                             << "setTimeout(() => confirm('c'), 0)";
    QTest::newRow("prompt") << "/oa/pages/bridge.html"
                            << "setTimeout(() => prompt('p'), 0)";
    // Here the page's own request raises the dialog, so there is no script to run.
    QTest::newRow("password") << "/oa/pages/auth"
                              << "";
}

void TestWebWindows::windowClosedUnderItsDialog()
{
    QFETCH(QString, path);
    QFETCH(QString, script);
    WebRunPlatform launcher;
    QSignalSpy closed(&launcher, &WebRunPlatform::_sig_close);
    QPointer<QWebEngineView> view;
    // The window is closed from the event loop the dialog waits in, as a command of another
    // page would close it.
    m_dialogs.holdOpenDialogs = true;
    // The close is posted, so it comes after the handler has returned and the dialog is being
    // waited on. The view is captured by reference, because it is assigned only further down.
    m_dialogs.onHeld = [&](QDialog *) { QTimer::singleShot(0, [&]() { view->close(); }); };
    if (script.isEmpty()) {
        // Another host name than the one signed in to before, so that the engine has no
        // credentials for it yet and asks.
        QString url = m_oa.url(path);
        url.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        // open() would wait for the page's ready mark, which cannot come while the password dialog
        // holds the page back.
        launcher._vNewWindows(url, QStringLiteral("标题"), false);
        view = topLevelViews("sigWebEngnie").value(0);
    } else {
        view = open(launcher, m_oa.url(path));
        QVERIFY(view);
        runJs(view, script);
    }
    QVERIFY(view);
    // The window must be deleted, not just hidden, although its dialog was never answered.
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 20000);
    QCOMPARE(m_dialogs.heldDialogs.size(), 1);
    // The dialog goes with its window, so nothing is left that could answer a page that is gone.
    QVERIFY(m_dialogs.heldDialogs.first().isNull());
    // The launcher hears of the close once, not a second time from the dialog's end.
    QCOMPARE(closed.count(), 1);
}

int main(int argc, char **argv)
{
    WebTestKit::prepareProcess();
    QApplication app(argc, argv);
    TestWebWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webwindows.moc"
