#include "platform/iehost.h"
#include "platform/webengineapi.h"
#include "platform/webengineplugin.h"
#include "shell/fileio.h"
#include "shell/gb2312.h"
#include "tests/support/capturedlog.h"
#include "tests/support/oaserver.h"
#include "tests/support/openedurls.h"
#include "tests/support/rawhttpserver.h"
#include "tests/support/scripteddialogs.h"
#include "tests/web/webtestkit.h"
#include "web/webieplatform.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

using WebTestKit::runJs;
using WebTestKit::topLevels;
using WebTestKit::waitForJs;
using WebTestKit::waitForUrl;

namespace {

// Takes the place of the Internet Explorer host, so a test can see which addresses were handed
// over without any such window opening. It reports no registry, no engine version and an
// unavailable key, and does nothing on silent mode or quit.
class RecordingIeHost : public IeHost
{
public:
    // Address and title of each hand-over in call order, as the raw bytes received. init() empties
    // it, so its size is the number of hand-overs in the current test.
    QList<QPair<QByteArray, QByteArray>> loads;
    QString engineFileVersion() override { return QString(); }
    bool hasRegistry() override { return false; }
    EmulationWrite writeBrowserEmulation(const QString &, int, long *) override
    {
        return EmulationWrite::KeyUnavailable;
    }
    void Ieloadurl(const QByteArray &url, const QByteArray &title) override
    {
        loads << qMakePair(url, title);
    }
    void IemSetSilentMode(bool) override {}
    void Appquit() override {}
};

// Flattens a menu to its item texts, with "-" for a separator, so that a whole menu including its
// grouping can be compared with one string list.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Runs open(), which shows a menu (modal or not), and returns its items, closing it.
template <typename Open> QStringList popupMenuItems(Open open)
{
    QStringList texts;
    // Polling has to start before open(): a modal menu keeps open() from returning, and only a
    // timer served by the menu's own event loop can then read and close it.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // The texts are read before close(), since the menu may not outlive its closing.
            texts = menuTexts(menu);
            menu->close();
            poll.stop();
        }
    });
    poll.start();
    open();
    // Covers a menu that appears after open() has returned. If none comes within 10 seconds the
    // list stays empty, and the caller's comparison fails.
    QDeadlineTimer deadline(10000);
    while (texts.isEmpty() && !deadline.hasExpired())
        QTest::qWait(20);
    return texts;
}

} // namespace

// The tabbed browser: its windows, tabs, routing to the Internet Explorer host, pop-ups,
// questions and download lists, with pages of the OA test server.
class TestBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithTheSessionIdOfItsUrl_data();
    void opensWithTheSessionIdOfItsUrl();
    void closeRules();
    void popUpOrTabByTheLastNavigation_data();
    void popUpOrTabByTheLastNavigation();
    void webOfficeLoadGoesToTheIeHost();
    void popUpViewsAreNeverRouted();
    void contextMenus();
    void permissionQuestions_data();
    void permissionQuestions();
    void unverifiedCertificateIsAsked_data();
    void unverifiedCertificateIsAsked();
    void passwordIsAsked_data();
    void passwordIsAsked();
    void downloadRows();
    void stoppedDownloadIsRemoved();
    void everyDownloadReachesExactlyOneList_data();
    void everyDownloadReachesExactlyOneList();
    void cutDownloadIsOneFailedRowWithARetry();
    void sameNameDownloadsAreBothKept();
    void retryOfAGoneServerFailsInItsRow();
    void retryKeepsANameTakenMeanwhile();

private:
    // Returns null unless exactly one browser window exists and its current tab has reached the
    // page, so callers check the result before using it.
    QWidget *openBrowser(const QString &path, bool fullScreen = false);
    QTabWidget *tabsOf(QWidget *window) { return window->findChild<QTabWidget *>(); }
    QWebEngineView *currentView(QWidget *window)
    {
        return qobject_cast<QWebEngineView *>(tabsOf(window)->currentWidget());
    }
    // Asked of the engine plugin and not of a view: loads in tabs, in their frames and in pop-ups
    // all show up in this one value.
    QString lastNavigationUrl() { return WebEnginePlugin::api()->lastNavigationUrl(); }
    // Null while no pop-up is open, which lets tests poll it for the pop-up's arrival as well as
    // check its absence.
    QWidget *popUp()
    {
        const QList<QWidget *> found = topLevels("WebPopupWindow");
        return found.isEmpty() ? nullptr : found.first();
    }
    // Loads a frame of the current tab, as OA pages do before they open a window.
    bool loadFrame(QWebEngineView *view, const QString &path);
    QList<QFrame *> rows(QWidget *list)
    {
        return list->findChildren<QFrame *>(QStringLiteral("DownloadWidget"));
    }

    TestSupport::OaServer m_oa;
    // Started by the certificate test when first needed, and kept running so that both of its rows
    // meet the same server and port.
    TestSupport::OaServer m_tls;
    TestSupport::ScriptedDialogs m_dialogs;
    // Collects addresses of the "file" scheme that the program asks the desktop to open. init()
    // does not empty it, so its contents add up over the run.
    TestSupport::OpenedUrls m_opened{{"file"}};
    RecordingIeHost m_ie;
    // Replaced for each run by init() and released by cleanup(). Being declared after m_ie, it
    // would also be destroyed before the host it may call.
    std::unique_ptr<WebIEPlatform> m_platform;
    FileIo m_io;
    // One folder for the whole run. Files saved by earlier tests stay in it, so tests use
    // different file names or remove their files first.
    QTemporaryDir m_downloads;
};

void TestBrowser::initTestCase()
{
    TestSupport::installLogCapture();
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
    m_io.initDataFolder();
    // The server must be running by now, because the address written to the settings comes from
    // it.
    m_io.writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), m_oa.baseUrl());
    // Registers a member of the test object, which lives until the end of main() and so outlasts
    // the platforms created by init().
    IeHost::setInstance(&m_ie);
}

void TestBrowser::init()
{
    // Built anew for every data row too, so download rows and windows of one row do not count in
    // the next.
    m_platform.reset(new WebIEPlatform);
    m_dialogs.reset();
    m_ie.loads.clear();
}

void TestBrowser::cleanup()
{
    // A window with several tabs asks before it closes. Yes is queued ahead of the closing,
    // otherwise a test that left two tabs open could not be cleared away.
    m_dialogs.questionAnswers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    for (const char *name : {"BrowserWindow", "WebPopupWindow"}) {
        for (QWidget *window : topLevels(name))
            window->close();
    }
    // Windows may go away only after close() has returned, so their disappearance is awaited. The
    // platform is released last, once no window is left that could still use it.
    QTRY_VERIFY_WITH_TIMEOUT(topLevels("BrowserWindow").isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(topLevels("WebPopupWindow").isEmpty(), 10000);
    m_platform.reset();
}

// Opens a path of the plain test server in a new window and waits for it to load. Tests whose load
// may be refused call the platform directly, since this would report such a window as null.
QWidget *TestBrowser::openBrowser(const QString &path, bool fullScreen)
{
    m_platform->_vNewWindows_KVTbrowser(m_oa.url(path), QStringLiteral("浏览器"), fullScreen);
    const QList<QWidget *> windows = topLevels("BrowserWindow");
    // A second window, such as one left from an earlier run, would make it unclear which one
    // belongs to this call.
    if (windows.size() != 1)
        return nullptr;
    QWidget *window = windows.first();
    // The query is cut off before waiting, as the window need not show all of it:
    // "/oa/pages/links.html?a=1&JSESSIONID1=sess123" is awaited as "/oa/pages/links.html".
    const QString page = path.section(QLatin1Char('?'), 0, 0);
    return waitForUrl(currentView(window), page) ? window : nullptr;
}

// The page in the view needs a frame named "frame", and path must carry no query because it is
// compared with the frame's pathname. Success also needs the engine's last navigation to hold the
// path, since that value decides how the next window.open() is treated.
bool TestBrowser::loadFrame(QWebEngineView *view, const QString &path)
{
    runJs(view, QStringLiteral("frames.frame.location = '%1'").arg(path));
    // A single arg() call fills both places marked %1.
    return waitForJs(view, QStringLiteral("frames.frame.location.pathname === '%1' && "
                                          "frames.frame.document.readyState === 'complete'")
                               .arg(path)) &&
           lastNavigationUrl().contains(path);
}

void TestBrowser::opensWithTheSessionIdOfItsUrl_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("placed") << false;
    QTest::newRow("full screen") << true;
}

void TestBrowser::opensWithTheSessionIdOfItsUrl()
{
    QFETCH(bool, fullScreen);
    // Without this, the log line of the previous row would satisfy the wait at the end before this
    // page has written its own.
    TestSupport::clearCapturedLog();
    QWidget *window =
        openBrowser(QStringLiteral("/oa/pages/links.html?a=1&JSESSIONID1=sess123&t=2"), fullScreen);
    QVERIFY(window);
    // The id runs from behind "JSESSIONID1=" to the end of the address and does not stop at the
    // next "&", hence "sess123&t=2".
    QCOMPARE(window->property("sessionId").toString(), QStringLiteral("sess123&t=2"));
    if (fullScreen)
        QVERIFY(window->windowState() & Qt::WindowMaximized);
    else
        // On the screen, wholly inside its available area.
        QVERIFY(window->screen()->availableGeometry().contains(window->geometry()));

    const QString whole =
        m_oa.url(QStringLiteral("/oa/pages/links.html?a=1&JSESSIONID1=sess123&t=2"));
    auto *address = window->findChild<QLineEdit *>();
    // The address bar shows the address cut off just before "JSESSIONID1", so the trailing "&"
    // stays. The engine's last navigation, checked next, still holds all of it.
    QTRY_COMPARE_WITH_TIMEOUT(address->text(),
                              m_oa.url(QStringLiteral("/oa/pages/links.html?a=1&")), 10000);
    QCOMPARE(lastNavigationUrl(), whole);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("OA 链接"), 10000);
    // Waiting for the page's own line first gives the following check its meaning: the id is
    // looked for in a log that already covers the page's opening.
    QTRY_VERIFY_WITH_TIMEOUT(
        TestSupport::capturedLog().contains(QLatin1String("links page opened at")), 10000);
    QVERIFY(!TestSupport::capturedLog().contains(QLatin1String("sess123")));
}

void TestBrowser::closeRules()
{
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(window);
    QTabWidget *tabs = tabsOf(window);

    // Closing the only tab leaves a fresh one.
    emit tabs->tabBar()->tabCloseRequested(0);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("新标签页"));

    // Calls the tab widget's method by name through the meta-object, so this test needs no
    // declaration of that class. A renamed method would show up in the count below.
    QMetaObject::invokeMethod(tabs, "createTab");
    QCOMPARE(tabs->count(), 2);
    m_dialogs.questionAnswers = {QMessageBox::No};
    // Becomes null when the window is destroyed, which tells a closed and deleted window from one
    // that is merely hidden.
    QPointer<QWidget> guarded(window);
    window->close();
    QCOMPARE(m_dialogs.boxes, QStringList{"确认退出|确认要关闭浏览器吗？已经打开了 2 个标签页"});
    // Gives a wrongly scheduled deletion time to happen before the window is checked to be still
    // there after the answer No.
    QTest::qWait(50);
    QVERIFY(guarded && guarded->isVisible());

    m_dialogs.boxes.clear();
    m_dialogs.questionAnswers = {QMessageBox::Yes};
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(guarded.isNull(), 10000);

    QWidget *single = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(single);
    guarded = single;
    m_dialogs.boxes.clear();
    // With one tab the window closes at once. The empty box list proves that no question was
    // asked, so the question depends on having more than one tab.
    single->close();
    QTRY_VERIFY_WITH_TIMEOUT(guarded.isNull(), 10000);
    QCOMPARE(m_dialogs.boxes, QStringList());
}

void TestBrowser::popUpOrTabByTheLastNavigation_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("popUp");
    QTest::newRow("/popwindow") << "/oa/pages/popwindow/notice.html" << true;
    // This path also begins with "/popwindow", so a plain search for that text would match both
    // rows. The row checks that the longer name opens a tab instead.
    QTest::newRow("/popwindow_ie") << "/oa/pages/popwindow_ie/notice.html" << false;
}

void TestBrowser::popUpOrTabByTheLastNavigation()
{
    QFETCH(QString, frame);
    QFETCH(bool, popUp);
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(window);
    QVERIFY(loadFrame(currentView(window), frame));
    // The opened page is the same in both rows. Only the frame loaded just before differs, so the
    // outcome shows that the last navigation decides.
    runJs(currentView(window), QStringLiteral("window.open('/oa/pages/latetitle.html')"));
    if (popUp) {
        QTRY_VERIFY_WITH_TIMEOUT(this->popUp(), 10000);
        QCOMPARE(this->popUp()->size(), QSize(800, 600));
        // Cleared by the pop-up (its own page's address may have come since).
        QVERIFY(!lastNavigationUrl().contains(QLatin1String("/popwindow")));
        QCOMPARE(tabsOf(window)->count(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(tabsOf(window)->count(), 2, 10000);
        QVERIFY(!this->popUp());
    }
}

void TestBrowser::webOfficeLoadGoesToTheIeHost()
{
    TestSupport::clearCapturedLog();
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html?JSESSIONID1=s-77"));
    QVERIFY(window);
    runJs(currentView(window), QStringLiteral("document.getElementById('weboffice').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(m_ie.loads.size(), 1, 10000);
    // The attachment name goes out percent-encoded as UTF-8, its first character becoming
    // "%E5%AD%A3", and the session id comes last. The address is thus plain ASCII and unchanged by
    // the GB2312 conversion, while the title does get multi-byte characters.
    const QString expected =
        m_oa.url(QStringLiteral("/oa/pages/webOffice?fileId=7&ATTACHMENT_NAME=")) +
        QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("季度报告.docx"))) +
        QStringLiteral("&JSESSIONID1=s-77");
    QCOMPARE(m_ie.loads.first().first, Gb2312::fromUnicode(expected));
    QCOMPARE(m_ie.loads.first().second, Gb2312::fromUnicode(QStringLiteral("Lumora导航")));
    QTabWidget *tabs = tabsOf(window);
    // The tab that was to load the document ends as a fresh tab, and the count stays at one: the
    // hand-over neither closes it nor adds another.
    QTRY_COMPARE_WITH_TIMEOUT(tabs->tabText(0), QStringLiteral("新标签页"), 10000);
    QCOMPARE(tabs->count(), 1);
    QVERIFY(TestSupport::capturedLog().contains(QLatin1String("webOffice/PDF View:")));
    QVERIFY(!TestSupport::capturedLog().contains(QLatin1String("s-77")));
}

void TestBrowser::popUpViewsAreNeverRouted()
{
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html?JSESSIONID1=s-1"));
    QVERIFY(window);
    QVERIFY(loadFrame(currentView(window), QStringLiteral("/oa/pages/popwindow/notice.html")));
    // Opens as a pop-up because the frame loaded a moment ago left "/popwindow" as the last
    // navigation.
    runJs(currentView(window), QStringLiteral("window.open('/oa/pages/links.html')"));
    QTRY_VERIFY_WITH_TIMEOUT(popUp(), 10000);
    auto *view = popUp()->findChild<QWebEngineView *>();
    QVERIFY(waitForUrl(view, QStringLiteral("/oa/pages/links.html")));
    // A load the tabs would hand over stays in the pop-up.
    runJs(view, QStringLiteral("location.href = '/oa/pages/webOffice?ATTACHMENT_NAME=a.doc'"));
    QVERIFY(waitForUrl(view, QStringLiteral("/oa/pages/webOffice")));
    // Shows that the pop-up's load did pass through the engine's navigation record, so the empty
    // host list below means it was seen and not handed over.
    QVERIFY(lastNavigationUrl().contains(QLatin1String("/webOffice")));
    QCOMPARE(m_ie.loads.size(), 0);
    QVERIFY(popUp() && popUp()->isVisible());
}

void TestBrowser::contextMenus()
{
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/latetitle.html"));
    QVERIFY(window);
    QTabBar *bar = tabsOf(window)->tabBar();
    const QStringList overTab =
        popupMenuItems([&]() { emit bar->customContextMenuRequested(bar->tabRect(0).center()); });
    QCOMPARE(overTab, QStringList({"新建标签页", "克隆标签页", "-", "关闭本标签页",
                                   "关闭其它标签页", "-", "刷新本标签页", "刷新所有标签页"}));
    // With a single tab, a point two pixels from the right end of the bar lies beside it. The menu
    // then lacks the items that act on one tab.
    const QStringList empty = popupMenuItems(
        [&]() { emit bar->customContextMenuRequested(QPoint(bar->width() - 2, 2)); });
    QCOMPARE(empty, QStringList({"新建标签页", "-", "刷新所有标签页"}));

    // The page's own menu gains the developer-tools item (it has View Source, so no
    // separator comes first).
    QWebEngineView *view = currentView(window);
    // The view passes its focus to the child widget that handles input, so a click has to be sent
    // there to reach the page.
    QWidget *surface = view->focusProxy() ? view->focusProxy() : view;
    // The page's menu arrives some time after the click has returned. This is the case that the
    // waiting loop of popupMenuItems() is for.
    const QStringList page = popupMenuItems(
        [&]() { QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, QPoint(20, 60)); });
    QCOMPARE(page.last(), QStringLiteral("在新窗口打开开发工具"));
    QVERIFY(page.at(page.size() - 2) != QLatin1String("-"));
}

void TestBrowser::permissionQuestions_data()
{
    QTest::addColumn<QString>("feature");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("result");
    // Notifications are refused without any question, so the expected box list is empty.
    // Geolocation asks one question, which the test answers with No.
    QTest::newRow("notifications") << "notifications" << QStringList() << "denied";
    QTest::newRow("geolocation")
        << "geolocation"
        << QStringList{"Permission Request|允许 127.0.0.1 获取你的当前位置,以便于显示所在地天气么?"}
        << "denied:1";
}

void TestBrowser::permissionQuestions()
{
    QFETCH(QString, feature);
    QFETCH(QStringList, questions);
    QFETCH(QString, result);
    m_dialogs.questionAnswers = {QMessageBox::No};
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/permission.html?feature=") + feature);
    QVERIFY(window);
    // The page keeps permissionResult empty until the request is settled, so a non-empty value
    // marks the moment to read it.
    QVERIFY(waitForJs(currentView(window), QStringLiteral("permissionResult !== ''")));
    QCOMPARE(runJs(currentView(window), QStringLiteral("permissionResult")).toString(), result);
    QCOMPARE(m_dialogs.boxes, questions);
}

void TestBrowser::unverifiedCertificateIsAsked_data()
{
    QTest::addColumn<bool>("accepted");
    // The engine remembers an accepted certificate for the rest of the run: refused first.
    QTest::newRow("stay off") << false;
    QTest::newRow("go on") << true;
}

void TestBrowser::unverifiedCertificateIsAsked()
{
    QFETCH(bool, accepted);
    // Only the first row starts the server. The second finds it running and reuses it.
    if (!m_tls.isRunning())
        QVERIFY2(m_tls.start(true), qPrintable(m_tls.errorText()));
    QString error;
    // Runs while the load is waited for below. It refers to local variables of this function and
    // must not be called after the function has returned.
    m_dialogs.dialogAnswer = [&](QDialog *dialog) {
        error = dialog->findChild<QLabel *>(QStringLiteral("m_errorLabel"))->text();
        return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    // openBrowser() does not fit here: it builds addresses from the plain server and waits for a
    // page that the refused row never gets.
    m_platform->_vNewWindows_KVTbrowser(
        QStringLiteral("https://127.0.0.1:%1/oa/pages/latetitle.html").arg(m_tls.httpsPort()),
        QStringLiteral("浏览器"), false);
    QWidget *window = topLevels("BrowserWindow").value(0);
    QVERIFY(window);
    QSignalSpy loaded(currentView(window), &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(m_dialogs.boxes, QStringList{"Certificate Error|CertificateErrorDialog"});
    QVERIFY(!error.isEmpty());
    // loadFinished carries whether the load succeeded, which must match the answer given: refusing
    // the certificate ends the load as failed.
    QCOMPARE(loaded.first().first().toBool(), accepted);
    if (accepted)
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("首次标题"), 10000);
}

void TestBrowser::passwordIsAsked_data()
{
    QTest::addColumn<bool>("accepted");
    // The engine keeps accepted credentials for the rest of the run: cancelled first.
    QTest::newRow("cancelled") << false;
    QTest::newRow("signed in") << true;
}

void TestBrowser::passwordIsAsked()
{
    QFETCH(bool, accepted);
    QString info;
    // Fills in the same name and password for both rows, so the cancelled row also proves that
    // typed credentials are not used after a cancel.
    m_dialogs.dialogAnswer = [&](QDialog *dialog) {
        info = dialog->findChild<QLabel *>(QStringLiteral("m_infoLabel"))->text();
        dialog->findChild<QLineEdit *>(QStringLiteral("m_userNameLineEdit"))
            ->setText(QStringLiteral("zhangsan"));
        dialog->findChild<QLineEdit *>(QStringLiteral("m_passwordLineEdit"))
            ->setText(QStringLiteral("demo123"));
        return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    m_platform->_vNewWindows_KVTbrowser(m_oa.url(QStringLiteral("/oa/pages/auth")),
                                        QStringLiteral("浏览器"), false);
    QWidget *window = topLevels("BrowserWindow").value(0);
    QVERIFY(window);
    QSignalSpy loaded(currentView(window), &QWebEngineView::loadFinished);
    // The dialog comes up and is answered during this wait, so the box list and the info text are
    // ready only afterwards.
    QVERIFY(loaded.wait(20000));
    QCOMPARE(m_dialogs.boxes, QStringList{"Authentication Required|PasswordDialog"});
    QCOMPARE(info, QStringLiteral("Enter username and password for \"Lumora OA\" at %1")
                       .arg(m_oa.url(QStringLiteral("/oa/pages/auth"))));
    const QString body =
        runJs(currentView(window), QStringLiteral("document.body.innerText")).toString();
    QCOMPARE(body.contains(QLatin1String("authenticated")), accepted);
}

void TestBrowser::downloadRows()
{
    const QString target = m_downloads.filePath(QStringLiteral("saved-report.bin"));
    // Sets the last used save path. The dialog is then expected to propose the file's own name in
    // that folder, "report.bin" beside "earlier.txt".
    m_io.writeinifilepath(m_downloads.filePath(QStringLiteral("earlier.txt")));
    m_dialogs.saveAnswer = target;
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(window);
    runJs(currentView(window), QStringLiteral("document.getElementById('download').click()"));
    QWidget *list = m_platform->browserHost().downloadList();
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(rows(list).size(), 1, 10000);
    QCOMPARE(m_dialogs.asked.caption, QStringLiteral("保存为"));
    QCOMPARE(m_dialogs.asked.dir, m_downloads.filePath(QStringLiteral("report.bin")));
    // The path chosen in the dialog replaces the stored one and becomes the starting point for the
    // next download.
    QVERIFY(m_io.readinifilepath().endsWith(target));
    QVERIFY(list->isVisible());
    QVERIFY(!list->findChild<QLabel *>(QStringLiteral("m_zeroItemsLabel"))->isVisible());

    QFrame *row = rows(list).first();
    auto *bar = row->findChild<QProgressBar *>(QStringLiteral("m_progressBar"));
    // The file has 1536 bytes, and 1536 / 1024 gives the 1.50 KB shown.
    QTRY_VERIFY_WITH_TIMEOUT(bar->format().startsWith(QStringLiteral("已完成 1.50 KB 已下载")),
                             10000);
    QCOMPARE(bar->value(), 100);
    QCOMPARE(row->findChild<QPushButton *>()->toolTip(), QStringLiteral("删除下载记录"));
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(target).size(), qint64(1536), 10000);

    QTest::mouseDClick(row, Qt::LeftButton);
    // A double click opens the folder holding the file, not the file. Index 0 relies on no earlier
    // test having opened a file address.
    QCOMPARE(m_opened.urls.value(0), QUrl::fromLocalFile(m_downloads.path()));
}

void TestBrowser::stoppedDownloadIsRemoved()
{
    m_dialogs.saveAnswer = m_downloads.filePath(QStringLiteral("held.bin"));
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(window);
    // The gate makes the server hold the transfer until release("stop1"), so the download is
    // certain to be unfinished when it is stopped.
    runJs(currentView(window),
          QStringLiteral("location.href = '/oa/pages/download/held.bin?size=500000&gate=stop1'"));
    QWidget *list = m_platform->browserHost().downloadList();
    QTRY_COMPARE_WITH_TIMEOUT(rows(list).size(), 1, 10000);
    QFrame *row = rows(list).first();
    auto *button = row->findChild<QPushButton *>();
    auto *bar = row->findChild<QProgressBar *>(QStringLiteral("m_progressBar"));
    QTRY_COMPARE_WITH_TIMEOUT(button->toolTip(), QStringLiteral("停止下载"), 10000);
    // One button has two roles, told apart by its tooltip: the first click stops the transfer and
    // keeps the row, a second one removes the row.
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(button->toolTip(), QStringLiteral("删除下载记录"), 10000);
    QVERIFY(bar->format().startsWith(QStringLiteral("已取消")));
    // Lets the server finish the answer it was still holding back.
    m_oa.release(QStringLiteral("stop1"));
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(rows(list).isEmpty(), 10000);
    auto *empty = list->findChild<QLabel *>(QStringLiteral("m_zeroItemsLabel"));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("无下载文件"));
}

void TestBrowser::everyDownloadReachesExactlyOneList_data()
{
    QTest::addColumn<int>("lists");
    QTest::newRow("one list") << 1;
    QTest::newRow("two lists") << 2;
    QTest::newRow("six lists") << 6;
}

void TestBrowser::everyDownloadReachesExactlyOneList()
{
    QFETCH(int, lists);
    std::vector<std::unique_ptr<WebIEPlatform>> others;
    // Counting starts at 1 because m_platform is the first list: with 6 lists, five more platforms
    // are created here.
    for (int i = 1; i < lists; ++i)
        others.emplace_back(new WebIEPlatform);
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(window);
    // Each save dialog is cancelled, so the engine drops the download.
    for (int i = 1; i <= 3; ++i) {
        runJs(currentView(window),
              QStringLiteral("location.href = '/oa/pages/download/d%1.bin?size=10'").arg(i));
        // Each dialog is awaited before the next download starts, so an extra dialog from a second
        // list would upset the count.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.allAsked.size(), i, 10000);
    }
    // A complete reload gives late dialogs time to appear. The count must still be 3 after it,
    // however many platforms exist.
    QSignalSpy loaded(currentView(window), &QWebEngineView::loadFinished);
    currentView(window)->reload();
    QVERIFY(loaded.wait(20000));
    QCOMPARE(m_dialogs.allAsked.size(), 3);
    QCOMPARE(m_dialogs.allAsked.last().caption, QStringLiteral("保存为"));
    QVERIFY(rows(m_platform->browserHost().downloadList()).isEmpty());
}

void TestBrowser::cutDownloadIsOneFailedRowWithARetry()
{
    // The server announces 100000 bytes and closes after half of them.
    TestSupport::RawHttpServer server;
    QVERIFY(server.listen());
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                            "Content-Disposition: attachment; filename=\"cut.bin\"\r\n"
                            "Content-Length: 100000\r\nConnection: close\r\n\r\n";
    server.answer(QStringLiteral("/cut.bin"), head + QByteArray(50000, 'x'));
    const QString target = m_downloads.filePath(QStringLiteral("cut.bin"));
    m_dialogs.saveAnswer = target;
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(window);
    runJs(currentView(window),
          QStringLiteral("location.href = '%1'").arg(server.url(QStringLiteral("/cut.bin"))));
    QWidget *list = m_platform->browserHost().downloadList();
    QTRY_COMPARE_WITH_TIMEOUT(rows(list).size(), 1, 10000);
    QFrame *row = rows(list).first();
    auto *bar = row->findChild<QProgressBar *>(QStringLiteral("m_progressBar"));
    auto *retry = row->findChild<QPushButton *>(QStringLiteral("m_retryButton"));
    auto *remove = row->findChild<QPushButton *>(QStringLiteral("m_cancelButton"));
    // Compared in full, so this first break shows no reason behind the text.
    QTRY_COMPARE_WITH_TIMEOUT(bar->format(), QStringLiteral("下载中断"), 20000);
    QVERIFY(retry->isVisible());
    QCOMPARE(remove->toolTip(), QStringLiteral("删除下载记录"));
    QCOMPARE(rows(list).size(), 1);
    QCOMPARE(m_dialogs.allAsked.size(), 1);
    // The engine sends its own restart of a broken transfer before it asks about it again;
    // that attempt is dropped at once, and no further one follows.
    QVERIFY2(server.requests().size() <= 2, QByteArray::number(server.requests().size()));
    // The half that did arrive must not be left under the chosen name, where it could be taken for
    // the complete file.
    QVERIFY(!QFileInfo::exists(target));

    // A retry loads the file again into the same place without asking, in the same row.
    server.answer(QStringLiteral("/cut.bin"), head + QByteArray(100000, 'y'));
    // Counted from here because the first attempt may have taken one or two requests. The retry
    // must add exactly one.
    const int before = server.requests().size();
    retry->click();
    QTRY_VERIFY_WITH_TIMEOUT(bar->format().startsWith(QStringLiteral("已完成")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(target).size(), qint64(100000), 10000);
    QVERIFY(!retry->isVisible());
    QCOMPARE(server.requests().size(), before + 1);
    QCOMPARE(rows(list).size(), 1);
    QCOMPARE(m_dialogs.allAsked.size(), 1);
}

void TestBrowser::sameNameDownloadsAreBothKept()
{
    const QString first = m_downloads.filePath(QStringLiteral("same.bin"));
    const QString second = m_downloads.filePath(QStringLiteral("same (1).bin"));
    // The proposed names depend on which files exist, so leftovers of both are removed before the
    // download starts.
    QFile::remove(first);
    QFile::remove(second);
    m_io.writeinifilepath(first);
    m_dialogs.saveAnswer = first;
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(window);
    QWidget *list = m_platform->browserHost().downloadList();
    const int earlier = rows(list).size();
    // The first is held after its first 64 KiB, so it is still being written when the
    // second, given the same answer in its dialog, is accepted.
    runJs(currentView(window),
          QStringLiteral("location.href = '/oa/pages/download/same.bin?size=200000&gate=same1'"));
    // The first download has to hold its name before the second starts, otherwise the second would
    // be proposed "same.bin" too.
    QTRY_COMPARE_WITH_TIMEOUT(rows(list).size(), earlier + 1, 10000);
    runJs(currentView(window),
          QStringLiteral("location.href = '/oa/pages/download/same.bin?size=1000'"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(list).size(), earlier + 2, 10000);
    QCOMPARE(m_dialogs.allAsked.size(), 2);
    // Its dialog already proposed a free name.
    QCOMPARE(m_dialogs.allAsked.at(1).dir, second);
    // The dialog answered "same.bin" again, yet the 1000 bytes end up in "same (1).bin", because
    // the first download is still using the name.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(second).size(), qint64(1000), 10000);
    m_oa.release(QStringLiteral("same1"));
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(first).size(), qint64(200000), 20000);
    for (QFrame *row : rows(list).mid(0, 2)) {
        QTRY_VERIFY_WITH_TIMEOUT(
            row->findChild<QProgressBar *>()->format().startsWith(QStringLiteral("已完成")), 10000);
    }
    // Checked again after the first file is complete, to show that its 200000 bytes did not go
    // into the second file.
    QCOMPARE(QFileInfo(second).size(), qint64(1000));

    // Once both are there, a third is proposed the next free name.
    m_dialogs.saveAnswer.clear();
    runJs(currentView(window),
          QStringLiteral("location.href = '/oa/pages/download/same.bin?size=10'"));
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.allAsked.size(), 3, 10000);
    QCOMPARE(m_dialogs.allAsked.at(2).dir, m_downloads.filePath(QStringLiteral("same (2).bin")));
}

void TestBrowser::retryOfAGoneServerFailsInItsRow()
{
    // Held by pointer so that the server can be taken down in the middle of the test.
    auto server = std::make_unique<TestSupport::RawHttpServer>();
    QVERIFY(server->listen());
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                            "Content-Disposition: attachment; filename=\"down.bin\"\r\n"
                            "Content-Length: 100000\r\nConnection: close\r\n\r\n";
    server->answer(QStringLiteral("/down.bin"), head + QByteArray(50000, 'x'));
    m_dialogs.saveAnswer = m_downloads.filePath(QStringLiteral("down.bin"));
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(window);
    runJs(currentView(window),
          QStringLiteral("location.href = '%1'").arg(server->url(QStringLiteral("/down.bin"))));
    QWidget *list = m_platform->browserHost().downloadList();
    QTRY_COMPARE_WITH_TIMEOUT(rows(list).size(), 1, 10000);
    QFrame *row = rows(list).first();
    auto *bar = row->findChild<QProgressBar *>(QStringLiteral("m_progressBar"));
    auto *retry = row->findChild<QPushButton *>(QStringLiteral("m_retryButton"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->format(), QStringLiteral("下载中断"), 20000);
    // The server is gone: the retry ends broken off again, with the engine's reason.
    server.reset();
    retry->click();
    // The prefix now includes the part that introduces a reason, so the old text "下载中断" alone does
    // not satisfy this wait.
    QTRY_VERIFY_WITH_TIMEOUT(bar->format().startsWith(QStringLiteral("下载中断 - 中断原因:")),
                             20000);
    QVERIFY(retry->isVisible());
    QCOMPARE(rows(list).size(), 1);
    // Even a retry that fails asks for no new save place and reuses its row.
    QCOMPARE(m_dialogs.allAsked.size(), 1);
}

void TestBrowser::retryKeepsANameTakenMeanwhile()
{
    TestSupport::RawHttpServer server;
    QVERIFY(server.listen());
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                            "Content-Disposition: attachment; filename=\"taken.bin\"\r\n"
                            "Content-Length: 100000\r\nConnection: close\r\n\r\n";
    server.answer(QStringLiteral("/taken.bin"), head + QByteArray(50000, 'x'));
    const QString target = m_downloads.filePath(QStringLiteral("taken.bin"));
    m_dialogs.saveAnswer = target;
    QWidget *window = openBrowser(QStringLiteral("/oa/pages/links.html"));
    QVERIFY(window);
    QWidget *list = m_platform->browserHost().downloadList();
    const int earlier = rows(list).size();
    runJs(currentView(window),
          QStringLiteral("location.href = '%1'").arg(server.url(QStringLiteral("/taken.bin"))));
    QTRY_COMPARE_WITH_TIMEOUT(rows(list).size(), earlier + 1, 10000);
    // The row is kept by pointer, since the next download adds another row and its position may no
    // longer identify it.
    QFrame *broken = rows(list).first();
    auto *bar = broken->findChild<QProgressBar *>(QStringLiteral("m_progressBar"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->format(), QStringLiteral("下载中断"), 20000);

    // Another download is saved under the broken one's name, then the broken one is retried.
    runJs(currentView(window),
          QStringLiteral("location.href = '/oa/pages/download/taken.bin?size=10'"));
    // The broken download left no file at its target, so the 10-byte file can take that name. It
    // has to be complete before the retry for the clash to exist.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(target).size(), qint64(10), 10000);
    server.answer(QStringLiteral("/taken.bin"), head + QByteArray(100000, 'y'));
    broken->findChild<QPushButton *>(QStringLiteral("m_retryButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(bar->format().startsWith(QStringLiteral("已完成")), 20000);
    const QString moved = m_downloads.filePath(QStringLiteral("taken (1).bin"));
    // The retry gives way: its 100000 bytes go to "taken (1).bin", the 10-byte file stays as it
    // was, and the row's label follows the new name.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(moved).size(), qint64(100000), 10000);
    QCOMPARE(QFileInfo(target).size(), qint64(10));
    QCOMPARE(broken->findChild<QLabel *>(QStringLiteral("m_dstName"))->text(),
             QStringLiteral("taken (1).bin"));
}

int main(int argc, char **argv)
{
    // Has to come before QApplication, as process-wide preparation for the web engine is of no use
    // once the application object exists.
    WebTestKit::prepareProcess();
    QApplication app(argc, argv);
    // Declared after the application object and so destroyed before it, which lets its members be
    // released while Qt is still usable.
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browser.moc"
