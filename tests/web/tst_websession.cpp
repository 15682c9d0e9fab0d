/*
 * Runs the web windows against a local OA test server and checks where a signed-in user's session
 * id may turn up: in requests to other sites, in tab, download and dialog texts, in files on disk,
 * and in addresses handed to the system browser. Tests load pages whose address carries a
 * recognisable id after JSESSIONID1= and then search the place under test for that id. The
 * launcher and platform objects that open the windows are rebuilt for each test, while the server,
 * the dialog script and the engine last for the whole run. The first test needs a process without
 * the engine, so it has to stay first among the slots, which Qt Test runs in order of declaration.
 */
#include "platform/browserhandover.h"
#include "platform/iehost.h"
#include "platform/webengineplugin.h"
#include "shell/fileio.h"
#include "shell/gb2312.h"
#include "tests/support/oaserver.h"
#include "tests/support/openedurls.h"
#include "tests/support/scripteddialogs.h"
#include "tests/web/webtestkit.h"
#include "web/webieplatform.h"
#include "web/webrunplatform.h"
#include "web/websession.h"

#include <QApplication>
#include <QDirIterator>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

using WebTestKit::runJs;
using WebTestKit::topLevels;
using WebTestKit::topLevelViews;
using WebTestKit::waitForJs;
using WebTestKit::waitForUrl;

namespace {

// The files under the user's folders (home, runtime folder) whose bytes hold text.
QStringList filesHolding(const QByteArray &text)
{
    // The search goes by content, so it does not depend on the names the engine gives its cache
    // files. The disk is read afresh on each call, which lets callers poll the result until it
    // changes.
    QStringList found;
    const QStringList roots = {QDir::homePath(),
                               QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)};
    for (const QString &root : roots) {
        // Without Hidden the walk would leave out dot files and dot folders, where caches and
        // settings usually live.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // The limit is 64 << 20 = 67108864 bytes; a file of exactly that size is still read. A
            // file the engine removes between the listing and the opening fails to open and is
            // passed over, so the search can run while the engine is at work.
            if (file.size() > (64 << 20) || !file.open(QIODevice::ReadOnly))
                continue;
            if (file.readAll().contains(text))
                found << file.fileName();
        }
    }
    return found;
}

} // namespace

// The user's web session in the embedded engine: it ends with the user (windows, cookies,
// cache), and its id reaches neither another site, nor a title, nor a command line.
class TestWebSession : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, and init and cleanup around each test function and each of
    // its data rows.
    void initTestCase();
    void init();
    void cleanup();

    // Runs before anything loads the engine.
    void withoutTheEngineTheFilesOfAnEarlierRunGo();

    void foreignSitesGetNoSessionId_data();
    void foreignSitesGetNoSessionId();
    void signOutEndsTheWebSession();
    void untitledTabShowsNoSessionId();
    void downloadRowShowsNoSessionId();
    void scriptDialogTitlesShowNoSessionId_data();
    void scriptDialogTitlesShowNoSessionId();
    void systemBrowserGetsTheAddressOffTheCommandLine_data();
    void systemBrowserGetsTheAddressOffTheCommandLine();
    void onlyWebAddressesAreHandedOver();
    void handOverPageLeadsToTheAddress();

private:
    // Opens url in a bridged window ("bridged") or the tabbed browser ("browser") and waits
    // until it has loaded; the view showing it.
    QWebEngineView *open(const QString &kind, const QString &url);
    // The entries of the server's request log that it has marked as sent to a foreign site.
    QJsonArray foreignRequests();

    // One server for the whole run. Its request log keeps growing, so tests that count requests
    // clear it first.
    TestSupport::OaServer m_oa;
    TestSupport::ScriptedDialogs m_dialogs;
    // Records the file addresses the program asks the desktop to open; init empties the list so
    // that a test can count its own.
    TestSupport::OpenedUrls m_opened{{"file"}};
    FileIo m_io;
    // Made anew by init and released by cleanup, once the windows they opened are gone.
    std::unique_ptr<WebRunPlatform> m_launcher;
    std::unique_ptr<WebIEPlatform> m_platform;
    QTemporaryDir m_downloads;
};

void TestWebSession::initTestCase()
{
    // The server has to run before its address is written below, as baseUrl() includes the port it
    // listens on.
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
    m_io.initDataFolder();
    m_io.writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), m_oa.baseUrl());
}

void TestWebSession::init()
{
    m_launcher.reset(new WebRunPlatform);
    m_platform.reset(new WebIEPlatform);
    m_dialogs.reset();
    m_opened.urls.clear();
}

void TestWebSession::cleanup()
{
    // Queued before the windows are closed, so that a question raised by a closing window gets a
    // Yes instead of waiting for a user.
    m_dialogs.questionAnswers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    for (const char *name : {"sigWebEngnie", "BrowserWindow", "WebPopupWindow"}) {
        for (QWidget *window : topLevels(name))
            window->close();
    }
    // Windows may go away only once the event loop has run, so their end is polled. Waiting here
    // also keeps one test's windows out of the next test's counts.
    for (const char *name : {"sigWebEngnie", "BrowserWindow", "WebPopupWindow"})
        QTRY_VERIFY_WITH_TIMEOUT(topLevels(name).isEmpty(), 10000);
    // Released only after the wait, so that no window outlives the object that opened it.
    m_launcher.reset();
    m_platform.reset();
}

QWebEngineView *TestWebSession::open(const QString &kind, const QString &url)
{
    QWebEngineView *view = nullptr;
    if (kind == QLatin1String("bridged")) {
        // The new window is found by comparing the top-level views before and after the call.
        // Windows a test has opened earlier stay out of the result that way.
        const QList<QWebEngineView *> before = topLevelViews("sigWebEngnie");
        m_launcher->_vNewWindows(url, QStringLiteral("标题"), false);
        for (QWebEngineView *candidate : topLevelViews("sigWebEngnie")) {
            if (!before.contains(candidate))
                view = candidate;
        }
    } else {
        // The browser shows the address in its current tab, so that tab's view is the one to wait
        // for.
        auto *window = qobject_cast<QWidget *>(
            m_platform->browserHost().openBrowser(url, QStringLiteral("浏览器"), false));
        if (window)
            view =
                qobject_cast<QWebEngineView *>(window->findChild<QTabWidget *>()->currentWidget());
    }
    // Only the path is waited for: for /oa/pages/foreign.html?policy=&JSESSIONID1=X that is
    // /oa/pages/foreign.html. A window that did not open and a page that did not arrive in time
    // both give null, so callers check the result before using it.
    const QString path = QUrl(url).path();
    return view && waitForUrl(view, path) ? view : nullptr;
}

QJsonArray TestWebSession::foreignRequests()
{
    QJsonArray foreign;
    for (const QJsonValue &value : m_oa.requests()) {
        if (value.toObject().value(QStringLiteral("foreign")).toBool())
            foreign << value;
    }
    return foreign;
}

void TestWebSession::withoutTheEngineTheFilesOfAnEarlierRunGo()
{
    // Secures the premise: the leftovers have to be removed in a process that has not started the
    // engine.
    QVERIFY(!WebEnginePlugin::isLoaded());
    // The first path is used as a folder and the next two as files, so the list needs at least
    // three entries in that order.
    const QStringList paths = WebSession::storedPaths();
    QVERIFY(QDir().mkpath(paths.first() + QStringLiteral("/Cache")));
    for (const QString &path :
         {paths.first() + QStringLiteral("/Cache/f_000001"), paths.at(1), paths.at(2)}) {
        // mkpath also succeeds when the folder is already there, as it is for the cache file made
        // under the path created above.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("GET http://oa/x?JSESSIONID1=EARLIER-RUN-SESSION");
    }
    // Proves that the planted files lie where filesHolding looks. Otherwise the empty list after
    // end() could come from searching the wrong folders.
    QVERIFY(!filesHolding("EARLIER-RUN-SESSION").isEmpty());

    WebSession::end();
    QCOMPARE(filesHolding("EARLIER-RUN-SESSION"), QStringList());
    // Ending the session must not load the engine just to tidy up after it.
    QVERIFY(!WebEnginePlugin::isLoaded());
}

void TestWebSession::foreignSitesGetNoSessionId_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("policy");
    QTest::newRow("bridged window") << "bridged"
                                    << "";
    QTest::newRow("tabbed browser") << "browser"
                                    << "";
    // The page's own policy rules document.referrer and followed links; the requests of
    // its images and frames are still cut.
    QTest::newRow("page asking for unsafe-url") << "bridged"
                                                << "unsafe-url";
}

void TestWebSession::foreignSitesGetNoSessionId()
{
    QFETCH(QString, kind);
    QFETCH(QString, policy);
    // The id tells the window kinds apart: "bridged" gives REFERERBRIDGEDSESSION and "browser"
    // gives REFERERBROWSERSESSION.
    const QString session = QStringLiteral("REFERER%1SESSION").arg(kind.toUpper());
    const QString page = m_oa.url(
        QStringLiteral("/oa/pages/foreign.html?policy=%1&JSESSIONID1=").arg(policy) + session);
    const QString origin = m_oa.baseUrl() + QLatin1Char('/');
    // The log still holds the requests of earlier tests and rows, and the exact count of
    // /page.html below would include them.
    m_oa.clearRequests();

    // An image and a frame, a link followed, and a link through a redirect of the OA server.
    QWebEngineView *view = open(kind, page);
    QVERIFY(view);
    // The address can show before the page has set itself up, so the click waits for the page's
    // own ready mark.
    QVERIFY(waitForJs(view, QStringLiteral("document.body.getAttribute('data-ready') === '1'")));
    runJs(view, QStringLiteral("document.getElementById('away').click()"));
    QVERIFY(waitForUrl(view, QStringLiteral("/page.html")));
    // The first view has moved on to the foreign page, so the second link needs the page opened
    // again.
    view = open(kind, page);
    QVERIFY(view);
    runJs(view, QStringLiteral("document.getElementById('redirected').click()"));
    // Both links end at /page.html; the query tells the redirected arrival from the direct one.
    QVERIFY(waitForUrl(view, QStringLiteral("via=redirect")));

    // The pages report their document.referrer from the frame and both followed links.
    QStringList reported;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            // The lambda runs on each poll, so the list is rebuilt each time; otherwise the same
            // reports would be counted again and again.
            reported.clear();
            for (const QJsonValue &value : foreignRequests()) {
                const QJsonObject request = value.toObject();
                if (request.value(QStringLiteral("path")).toString() == QLatin1String("/report"))
                    reported << QUrlQuery(QUrl(request.value(QStringLiteral("target")).toString())
                                              .query())
                                    .queryItemValue(QStringLiteral("referrer"), QUrl::FullyDecoded);
            }
            // Three is the least to expect: one from the frame and one from each followed link.
            // The page with the frame is opened twice, so there may be more.
            return reported.size() >= 3;
        }(),
        20000);

    const QJsonArray foreign = foreignRequests();
    QStringList paths;
    for (const QJsonValue &value : foreign) {
        const QJsonObject request = value.toObject();
        const QString path = request.value(QStringLiteral("path")).toString();
        const QString referer = request.value(QStringLiteral("referer")).toString();
        paths << path;
        // Stands before the exception below, so it holds for each foreign request in each row,
        // whatever the page's policy.
        QCOMPARE(request.value(QStringLiteral("cookie")).toArray(), QJsonArray());
        // A page that asks for its whole address to be told gets that for the links it
        // leaves by: those requests are the engine's own, past any interceptor.
        if (!policy.isEmpty() && path != QLatin1String("/img.png") &&
            path != QLatin1String("/frame.html"))
            continue;
        QVERIFY2(!referer.contains(session), qPrintable(path + QLatin1Char(' ') + referer));
        QVERIFY2(!request.value(QStringLiteral("target")).toString().contains(session),
                 qPrintable(request.value(QStringLiteral("target")).toString()));
        // The image and the frame are told exactly the scheme, host and port with a closing slash.
        // This is stricter than the id being absent: an empty referrer would fail here as well.
        if (path == QLatin1String("/img.png") || path == QLatin1String("/frame.html"))
            QCOMPARE(referer, origin);
    }
    // The loop above would also pass on an empty log, so the expected requests are checked to have
    // been made.
    QVERIFY(paths.contains(QStringLiteral("/img.png")));
    QVERIFY(paths.contains(QStringLiteral("/frame.html")));
    // One arrival by the plain link and one by the redirect.
    QCOMPARE(paths.count(QStringLiteral("/page.html")), 2);
    // With unsafe-url the page has asked for its whole address to be told, so the reported
    // referrers may hold the id in that row.
    if (policy.isEmpty()) {
        for (const QString &referrer : qAsConst(reported))
            QVERIFY2(!referrer.contains(session), qPrintable(referrer));
    }

    // The OA server's own image still tells it the whole page.
    bool ownSeen = false;
    for (const QJsonValue &value : m_oa.requests()) {
        const QJsonObject request = value.toObject();
        if (request.value(QStringLiteral("path")).toString() !=
            QLatin1String("/oa/pages/pixel.png"))
            continue;
        ownSeen = true;
        // The headers are recorded as pairs of name and value. HTTP header names ignore case,
        // hence the comparison.
        for (const QJsonValue &header : request.value(QStringLiteral("headers")).toArray()) {
            if (header.toArray().at(0).toString().compare(QLatin1String("Referer"),
                                                          Qt::CaseInsensitive) == 0)
                QCOMPARE(header.toArray().at(1).toString(), page);
        }
    }
    QVERIFY(ownSeen);
}

void TestWebSession::signOutEndsTheWebSession()
{
    // The id comes from the server here, as the test needs a real session with a cookie behind it.
    const QString first = m_oa.signIn(QStringLiteral("zhangsan"));
    QVERIFY(!first.isEmpty());
    const QString query = QStringLiteral("?JSESSIONID1=") + first;

    // The first user's windows: a bridged one with a pop-up, a browser with two tabs.
    QWebEngineView *bridged = open(QStringLiteral("bridged"), m_oa.url("/oa/web/todo" + query));
    QVERIFY(bridged);
    // The pop-up of a bridged window is a sigWebEngnie window too, so the count goes from one to
    // two.
    runJs(bridged, QStringLiteral("window.open('/oa/web/approval')"));
    QTRY_COMPARE_WITH_TIMEOUT(topLevels("sigWebEngnie").size(), 2, 10000);
    QWebEngineView *browsed = open(QStringLiteral("browser"), m_oa.url("/oa/web/notice" + query));
    QVERIFY(browsed);
    auto *tabs = browsed->window()->findChild<QTabWidget *>();
    // The slot is called by name through the meta-object. The call is direct within one thread, so
    // the new tab can be counted on the next line.
    QMetaObject::invokeMethod(tabs, "createTab");
    QCOMPARE(tabs->count(), 2);
    // The engine keeps the page in its disk cache, and the server's cookie.
    QTRY_VERIFY_WITH_TIMEOUT(!filesHolding(first.toLatin1()).isEmpty(), 20000);

    // From here on the windows, the cookie and the cached pages of the first user have to go
    // without further help.
    WebSession::end();
    for (const char *name : {"sigWebEngnie", "BrowserWindow", "WebPopupWindow"})
        QTRY_VERIFY_WITH_TIMEOUT(topLevels(name).isEmpty(), 10000);
    // No question may come up on the way, not even for the browser with two tabs: a sign-out
    // cannot depend on an answer.
    QCOMPARE(m_dialogs.boxes, QStringList());
    // The engine can still be letting go of its files after end() returns, so the search is
    // repeated until it finds nothing.
    QTRY_COMPARE_WITH_TIMEOUT(filesHolding(first.toLatin1()), QStringList(), 20000);

    // The next user's page runs in the next user's session, with no cookie of the first.
    const QString second = m_oa.signIn(QStringLiteral("lisi"));
    // Cleared after the sign-in, so that the first request in the log is the one made by the new
    // window.
    m_oa.clearRequests();
    QWebEngineView *next =
        open(QStringLiteral("bridged"), m_oa.url("/oa/web/todo?JSESSIONID1=" + second));
    QVERIFY(next);
    QVERIFY(waitForJs(next, QStringLiteral("document.body.getAttribute('data-user') === '2'")));
    const QJsonArray seen = m_oa.requests();
    QVERIFY(!seen.isEmpty());
    // The very first request must carry no cookie at all. Later ones may carry the second user's,
    // so the loop below looks only for the first user's id.
    QCOMPARE(seen.first().toObject().value(QStringLiteral("cookie")).toArray(), QJsonArray());
    for (const QJsonValue &value : seen) {
        const QJsonObject request = value.toObject();
        for (const QJsonValue &cookie : request.value(QStringLiteral("cookie")).toArray())
            QVERIFY(!cookie.toString().contains(first));
        if (request.value(QStringLiteral("path")).toString() == QLatin1String("/oa/web/todo"))
            QCOMPARE(request.value(QStringLiteral("user")).toString(), QStringLiteral("2"));
    }
    // Searched once more, as starting the next session must not bring the first user's files back.
    QCOMPARE(filesHolding(first.toLatin1()), QStringList());
}

void TestWebSession::untitledTabShowsNoSessionId()
{
    // The body decodes to "<p>no title", an HTML page without a title element.
    QWebEngineView *view = open(
        QStringLiteral("browser"),
        m_oa.url("/test/reply?type=text/html&body=%3Cp%3Eno%20title&JSESSIONID1=UNTITLEDSESSION"));
    QVERIFY(view);
    auto *tabs = view->window()->findChild<QTabWidget *>();
    // Without a title the engine names the page by its address.
    QTRY_VERIFY_WITH_TIMEOUT(view->title().contains(QLatin1String("UNTITLEDSESSION")), 10000);
    // Waiting for the path makes sure the tab has taken up the address. Until then the id would be
    // absent from the tab text for the wrong reason.
    QTRY_VERIFY_WITH_TIMEOUT(tabs->tabText(0).contains(QLatin1String("/test/reply")), 10000);
    QVERIFY2(!tabs->tabText(0).contains(QLatin1String("UNTITLEDSESSION")),
             qPrintable(tabs->tabText(0)));
    QVERIFY(!tabs->tabToolTip(0).contains(QLatin1String("UNTITLEDSESSION")));
    QVERIFY(!view->window()->windowTitle().contains(QLatin1String("UNTITLEDSESSION")));
}

void TestWebSession::downloadRowShowsNoSessionId()
{
    // Where the scripted save dialog puts the file; the temporary folder is removed along with the
    // test object.
    m_dialogs.saveAnswer = m_downloads.filePath(QStringLiteral("report.bin"));
    QWebEngineView *view = open(QStringLiteral("browser"), m_oa.url("/oa/pages/links.html"));
    QVERIFY(view);
    runJs(view, QStringLiteral("location.href = "
                               "'/oa/pages/download/report.bin?size=1536&JSESSIONID1=ROWSESSION'"));
    QWidget *list = m_platform->browserHost().downloadList();
    QTRY_COMPARE_WITH_TIMEOUT(list->findChildren<QFrame *>(QStringLiteral("DownloadWidget")).size(),
                              1, 10000);
    auto *source = list->findChild<QLabel *>(QStringLiteral("m_srcUrl"));
    // The cut takes out the id with its parameter name and leaves what stands before it, so the
    // text ends in "size=1536&".
    QCOMPARE(source->text(), m_oa.url("/oa/pages/download/report.bin?size=1536&"));
    QVERIFY(!source->toolTip().contains(QLatin1String("ROWSESSION")));
}

void TestWebSession::scriptDialogTitlesShowNoSessionId_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QVariant>("answer");
    // Three scripts for each of two window kinds give six rows. An alert has no value of its own,
    // so that script ends in 'done' to show that it ran on.
    for (const char *kind : {"bridged", "browser"}) {
        QTest::addRow("alert %s", kind) << kind << "alert('<b>m</b>'); 'done'"
                                        << "Javascript Alert - " << QVariant("done");
        QTest::addRow("confirm %s", kind) << kind << "confirm('<b>m</b>')"
                                          << "Javascript Confirm - " << QVariant(true);
        QTest::addRow("prompt %s", kind) << kind << "prompt('<b>m</b>', 'x')"
                                         << "Javascript Prompt - " << QVariant("typed");
    }
}

void TestWebSession::scriptDialogTitlesShowNoSessionId()
{
    QFETCH(QString, kind);
    QFETCH(QString, script);
    QFETCH(QString, title);
    QFETCH(QVariant, answer);
    const QString path = QStringLiteral("/oa/pages/links.html?a=1&JSESSIONID1=DIALOGSESSION");
    QWebEngineView *view = open(kind, m_oa.url(path));
    QVERIFY(view);
    QStringList titles;
    // Page dialogs are shown modal to their window without a nested exec: they are held
    // here, looked at, then answered from the event loop.
    m_dialogs.holdOpenDialogs = true;
    // The answers cover both sorts of dialog: message boxes take this one, and dialogs with an
    // input field get "typed" from the function below.
    m_dialogs.questionAnswers = {int(QMessageBox::Ok)};
    m_dialogs.dialogAnswer = [](QDialog *dialog) {
        if (auto *input = dialog->findChild<QLineEdit *>())
            input->setText(QStringLiteral("typed"));
        return int(QDialog::Accepted);
    };
    m_dialogs.onHeld = [this, &titles](QDialog *dialog) {
        titles << dialog->windowTitle();
        // The page's text is shown as it is, not as markup.
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == QLatin1String("<b>m</b>") && label->textFormat() == Qt::PlainText)
                titles << label->text();
        }
        // The answer is posted to the event loop, so it comes after this handler has returned.
        // With the dialog as context, the timer lapses if the dialog goes first.
        QTimer::singleShot(0, dialog, [this, dialog]() { m_dialogs.answer(dialog); });
    };
    QCOMPARE(runJs(view, script), answer);
    // The whole list is compared, so a second dialog or a label shown as rich text fails as well.
    // The address in the title ends at "a=1&", where the id was cut.
    QTRY_COMPARE(titles, QStringList({title + m_oa.url(QStringLiteral("/oa/pages/links.html?a=1&")),
                                  QStringLiteral("<b>m</b>")}));
}

void TestWebSession::systemBrowserGetsTheAddressOffTheCommandLine_data()
{
    QTest::addColumn<bool>("throughIeHost");
    QTest::newRow("Internet Explorer host") << true;
    QTest::newRow("no Internet Explorer mode") << false;
}

void TestWebSession::systemBrowserGetsTheAddressOffTheCommandLine()
{
    QFETCH(bool, throughIeHost);
    // The quotes, the angle bracket and the ampersand have a meaning of their own in HTML and in
    // shells, so they show whether the address survives being written into a page.
    const QString address =
        m_oa.url(QStringLiteral("/oa/web/todo?x='\"<&JSESSIONID1=HANDEDSESSION"));
    if (throughIeHost) {
        IeHost::instance()->Ieloadurl(Gb2312::fromUnicode(address),
                                      Gb2312::fromUnicode(QStringLiteral("标题")));
    } else {
        // Written before the platform object is made, so that the address goes to the system
        // browser.
        m_io.writeIniFile(QStringLiteral("Iemodeconfig"), QStringLiteral("openwebrealmode"),
                          QStringLiteral("false"));
        WebIEPlatform platform;
        platform._vNewWindows_IE(address, QStringLiteral("标题"));
    }
    // Only a file of this user was opened: the browser's command line holds its name.
    QCOMPARE(m_opened.urls.size(), 1);
    const QUrl opened = m_opened.urls.first();
    QVERIFY(opened.isLocalFile());
    QVERIFY(!opened.toString().contains(QLatin1String("HANDEDSESSION")));
    const QFileInfo page(opened.toLocalFile());
    QCOMPARE(page.absolutePath(), BrowserHandOver::folder());
    // Read and write for the owner alone. Qt reports the rights of the current user next to those
    // of the owner, so both sets are listed; the same goes for the folder below.
    QCOMPARE(page.permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QFileInfo(page.absolutePath()).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadUser |
                                                               QFile::WriteUser | QFile::ExeUser);
    // Quotes are percent-encoded in the page, which servers read alike.
    QCOMPARE(TestSupport::OpenedUrls::handedOverAddress(opened), address);

    // Signing out takes the page with it.
    WebSession::end();
    // The file holds the whole address with the id, so it must not outlast the session.
    QVERIFY(!QFileInfo::exists(page.filePath()));
}

void TestWebSession::onlyWebAddressesAreHandedOver()
{
    // Would record a mailto or smb address if one were passed on to the desktop.
    TestSupport::OpenedUrls others{{"mailto", "smb"}};
    QVERIFY(!BrowserHandOver::open(QUrl(QStringLiteral("mailto:a@b?x=ie_open=yes&JSESSIONID1=S"))));
    QVERIFY(!BrowserHandOver::open(QUrl(QStringLiteral("smb://host/share?JSESSIONID1=S"))));
    QVERIFY(others.urls.isEmpty());
    // No hand-over page was opened for them either, so the refusal comes before anything reaches a
    // browser.
    QVERIFY(m_opened.urls.isEmpty());
}

void TestWebSession::handOverPageLeadsToTheAddress()
{
    // The page reaches the address by itself, as the browser opens it, and is gone after.
    BrowserHandOver::setLifetime(3000);
    const QString address = m_oa.url(QStringLiteral("/oa/pages/latetitle.html?JSESSIONID1=S1"));
    QVERIFY(BrowserHandOver::open(QUrl(address)));
    QCOMPARE(m_opened.urls.size(), 1);
    const QString file = m_opened.urls.first().toLocalFile();
    // A plain view outside the client's own windows plays the part of the system browser.
    QWebEngineView view;
    view.load(m_opened.urls.first());
    QVERIFY(waitForUrl(&view, QStringLiteral("/oa/pages/latetitle.html")));
    // The id has to arrive in full here, since the browser needs it to open the page as this user.
    QCOMPARE(view.url(), QUrl(address));
    // Nobody signs out in this test: the file has to vanish through its lifetime alone.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(file), 20000);
}

int main(int argc, char **argv)
{
    // Called ahead of the application object, so that what it sets up for the process is in place
    // when Qt starts.
    WebTestKit::prepareProcess();
    QApplication app(argc, argv);
    TestWebSession test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_websession.moc"
