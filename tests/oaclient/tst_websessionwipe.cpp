/*
 * Signs in through a web engine page, confirms that the next page sends the session cookie, wipes
 * the session and confirms that a further page sends none. The engine's cookie store reports when
 * cookies come and go, while the test server's request log shows what was really sent. The first
 * check matters: without it, an engine that never sent cookies would pass.
 */
#include "oaclient/loginwebserver.h"
#include "tests/support/oaserver.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

// Wiping the web session: pages opened afterwards in the embedded web engine carry none
// of the cookies from before.
class TestWebSessionWipe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesAfterTheWipeCarryNoCookie();

private:
    QStringList cookiesOfLastPage();
    bool load(const QString &path);

    TestSupport::OaServer m_oa;
};

void TestWebSessionWipe::initTestCase()
{
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
}

// Each call uses a fresh page on the default profile, so cookies carry over between calls only
// through that profile. True means that loading ended within 30 seconds, whatever the signal's own
// result flag says.
bool TestWebSessionWipe::load(const QString &path)
{
    QWebEnginePage page;
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl(m_oa.url(path)));
    return loaded.wait(30000);
}

// An empty list can also mean that no request under /oa/web/ was logged.
QStringList TestWebSessionWipe::cookiesOfLastPage()
{
    QStringList cookies;
    const QJsonArray seen = m_oa.requests(true);
    for (const QJsonValue &value : seen) {
        const QJsonObject request = value.toObject();
        if (!request.value(QStringLiteral("path")).toString().startsWith(QLatin1String("/oa/web/")))
            continue;
        for (const QJsonValue &cookie : request.value(QStringLiteral("cookie")).toArray())
            cookies << cookie.toString();
    }
    return cookies;
}

void TestWebSessionWipe::pagesAfterTheWipeCarryNoCookie()
{
    // The page signs in itself, so the engine keeps the server's session cookie.
    QWebEngineCookieStore *store = QWebEngineProfile::defaultProfile()->cookieStore();
    QSignalSpy added(store, &QWebEngineCookieStore::cookieAdded);
    QVERIFY(load(QStringLiteral("/oa/login?loginName=zhangsan&password=demo123")));
    QTRY_VERIFY_WITH_TIMEOUT(added.count() > 0, 20000);
    const QString session =
        QString::fromLatin1(added.last().first().value<QNetworkCookie>().value());
    QVERIFY(!session.isEmpty());

    m_oa.clearRequests();
    QVERIFY(load(QStringLiteral("/oa/web/home")));
    QCOMPARE(cookiesOfLastPage(), QStringList{"JSESSIONID1=" + session});

    QSignalSpy removed(store, &QWebEngineCookieStore::cookieRemoved);
    LoginWebServer login;
    login.deleteSeseions();
    // The removal may be signalled during the call above, and wait() would miss that, so the count
    // is checked first.
    QVERIFY(removed.count() > 0 || removed.wait(20000));
    QVERIFY(load(QStringLiteral("/oa/web/home")));
    QCOMPARE(cookiesOfLastPage(), QStringList());
}

int main(int argc, char **argv)
{
    // Qt requires this attribute to be set before the application object exists, hence the
    // hand-written main().
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebSessionWipe test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_websessionwipe.moc"
