#include "web/rules/downloadtext.h"
#include "web/rules/oaorigin.h"
#include "web/rules/referrerrule.h"
#include "web/rules/sessiontext.h"
#include "web/rules/webrouting.h"

#include <QLocale>
#include <QtTest>

// The embedded web's decisions on text: session cuts, routing, origins, download texts.
class TestWebRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "http://oa/a?x=1"
                              << "http://oa/a?x=1";
        QTest::newRow("query") << "http://oa/a?x=1&JSESSIONID1=abc"
                               << "http://oa/a?x=1&";
        QTest::newRow("first of two") << "a JSESSIONID1=1 JSESSIONID1=2"
                                      << "a ";
        QTest::newRow("other case kept") << "http://oa/?jsessionid1=abc"
                                         << "http://oa/?jsessionid1=abc";
    }
    void cut()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SessionText::cut(text), expected);
    }

    void sessionId_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("at the end") << "http://oa/b?u=1&JSESSIONID1=s123"
                                    << "s123";
        QTest::newRow("more after it") << "http://oa/b?JSESSIONID1=s1&tab=2"
                                       << "s1&tab=2";
        QTest::newRow("none") << "http://oa/b?u=1"
                              << "";
        QTest::newRow("empty value") << "http://oa/b?JSESSIONID1="
                                     << "";
    }
    void sessionId()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(SessionText::sessionIdOf(url), expected);
    }

    void consoleLineIsCut()
    {
        const QString line =
            SessionText::consoleLine(QStringLiteral("cookie JSESSIONID1=secret"), 7,
                                     QStringLiteral("http://oa/p.html?JSESSIONID1=secret"));
        QVERIFY(!line.contains(QLatin1String("secret")));
        QCOMPARE(line, QStringLiteral("js: cookie  (http://oa/p.html?:7)"));
    }

    void routing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("routed");
        QTest::addColumn<bool>("popup");
        QTest::newRow("plain") << "http://oa/a.html" << false << false;
        QTest::newRow("pdf") << "http://oa/pdfPreview?id=1" << true << false;
        QTest::newRow("webOffice") << "http://oa/webOffice?x" << true << false;
        QTest::newRow("seal") << "http://oa/document/SealIndex" << true << false;
        QTest::newRow("workform") << "http://oa/workflow/work/workform?IE=1" << true << false;
        QTest::newRow("workform no IE")
            << "http://oa/workflow/work/workform?IE=0" << false << false;
        QTest::newRow("ie_open") << "http://oa/x?ie_open=yes" << true << false;
        QTest::newRow("letter case") << "http://oa/WEBOFFICE" << false << false;
        QTest::newRow("popwindow") << "http://oa/popwindow/a" << false << true;
        QTest::newRow("popwindow_ie") << "http://oa/popwindow_ie/a" << false << false;
    }
    void routing()
    {
        QFETCH(QString, url);
        QFETCH(bool, routed);
        QFETCH(bool, popup);
        QCOMPARE(WebRouting::isRouted(url), routed);
        QCOMPARE(WebRouting::opensPopup(url), popup);
    }

    void routedUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chinese name")
            << QStringLiteral("http://oa/webOffice?id=7&ATTACHMENT_NAME=季度报告.docx")
            << "http://oa/webOffice?id=7&ATTACHMENT_NAME=%E5%AD%A3%E5%BA%A6%E6%8A%A5%E5%91%8A."
               "docx&JSESSIONID1=S";
        QTest::newRow("name also earlier")
            << QStringLiteral("http://oa/webOffice?t=a b&ATTACHMENT_NAME=a b")
            << "http://oa/webOffice?t=&ATTACHMENT_NAME=a%20b&JSESSIONID1=S";
        QTest::newRow("empty name") << "http://oa/webOffice?ATTACHMENT_NAME="
                                    << "http://oa/webOffice?ATTACHMENT_NAME=&JSESSIONID1=S";
        QTest::newRow("no name") << "http://oa/pdfPreview?id=1"
                                 << "http://oa/pdfPreview?id=1&JSESSIONID1=S";
        QTest::newRow("unreserved kept") << "http://oa/webOffice?ATTACHMENT_NAME=a-b.c_d~e"
                                         << "http://oa/webOffice?ATTACHMENT_NAME=a-b.c_d~e"
                                            "&JSESSIONID1=S";
    }
    void routedUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(WebRouting::routedUrl(url, QStringLiteral("S")), expected);
    }

    void origin_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("matches");
        const QStringList oa = {"http://10.1.2.3:8080", "", "oa.example", ""};
        QTest::newRow("same origin") << "http://10.1.2.3:8080/oa/x.html" << oa << true;
        QTest::newRow("other port") << "http://10.1.2.3:9090/oa/x.html" << oa << false;
        QTest::newRow("other scheme") << "https://10.1.2.3:8080/" << oa << false;
        QTest::newRow("bare host, default port") << "http://oa.example/a" << oa << true;
        QTest::newRow("bare host, host case") << "http://OA.Example:80/a" << oa << true;
        QTest::newRow("bare host, other port") << "http://oa.example:8080/a" << oa << false;
        QTest::newRow("look-alike host") << "http://oa.example.evil/a" << oa << false;
        QTest::newRow("user info trick") << "http://10.1.2.3:8080@evil.example/" << oa << false;
        QTest::newRow("bare host with port")
            << "http://10.9.9.9:81/" << QStringList{"10.9.9.9:81"} << true;
        QTest::newRow("no addresses") << "http://10.1.2.3:8080/" << QStringList{"", ""} << false;
        QTest::newRow("file page") << "file:///tmp/a.html" << oa << false;
        QTest::newRow("about:blank") << "about:blank" << oa << false;
    }
    void origin()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, addresses);
        QFETCH(bool, matches);
        QCOMPARE(OaOrigin::matches(QUrl(page), addresses), matches);
    }

    void referrer_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("initiator");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QByteArray>("referer");
        const QString oa = "http://10.1.2.3:8080";
        QTest::newRow("own image") << "http://10.1.2.3:8080/a.png" << oa << false << QByteArray();
        QTest::newRow("own, default port written") << "http://oa.example:80/a"
                                                   << "http://oa.example" << false << QByteArray();
        QTest::newRow("foreign image")
            << "http://cdn.example/a.png" << oa << true << QByteArray("http://10.1.2.3:8080/");
        QTest::newRow("other port")
            << "http://10.1.2.3:9090/x" << oa << true << QByteArray("http://10.1.2.3:8080/");
        QTest::newRow("other scheme")
            << "https://10.1.2.3:8080/x" << oa << true << QByteArray("http://10.1.2.3:8080/");
        QTest::newRow("https page to https site")
            << "https://cdn.example/x"
            << "https://oa.example" << true << QByteArray("https://oa.example/");
        QTest::newRow("https page to http site") << "http://cdn.example/x"
                                                 << "https://oa.example" << true << QByteArray();
        QTest::newRow("opaque origin") << "http://cdn.example/x"
                                       << "null" << true << QByteArray();
        QTest::newRow("file page") << "http://cdn.example/x"
                                   << "file:///tmp/a.html" << true << QByteArray();
        QTest::newRow("no page (typed address)") << "http://cdn.example/x"
                                                 << "" << false << QByteArray();
    }
    void referrer()
    {
        QFETCH(QString, target);
        QFETCH(QString, initiator);
        QFETCH(bool, replaced);
        QFETCH(QByteArray, referer);
        QByteArray value = "unchanged";
        QCOMPARE(ReferrerRule::replace(QUrl(target), QUrl(initiator), &value), replaced);
        QCOMPARE(value, replaced ? referer : QByteArray("unchanged"));
    }

    void size_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << "0 B";
        QTest::newRow("1023") << 1023.0 << "1,023 B";
        QTest::newRow("1024") << 1024.0 << "1.00 KB";
        QTest::newRow("1536") << 1536.0 << "1.50 KB";
        QTest::newRow("1 MiB") << 1048576.0 << "1.00 MB";
        QTest::newRow("1.5 GiB") << 1610612736.0 << "1.50 GB";
        QTest::newRow("speed fraction") << 512.25 << "512.25 B";
    }
    void size()
    {
        QFETCH(double, bytes);
        QFETCH(QString, expected);
        QCOMPARE(DownloadText::size(bytes), expected);
    }

    void proposal_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file") << "/home/u/Downloads/old.doc"
                              << "/home/u/Downloads/a.bin";
        QTest::newRow("folder") << "/home/u/Downloads/"
                                << "/home/u/Downloads/a.bin";
        QTest::newRow("file url") << "file:///home/u/x.txt"
                                  << "home/u/a.bin";
        QTest::newRow("nothing") << ""
                                 << "a.bin";
    }
    void proposal()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, expected);
        QCOMPARE(DownloadText::proposal(remembered, QStringLiteral("a.bin")), expected);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows") << "C:\\Users\\u\\Downloads\\r.pdf"
                                 << "r.pdf";
        QTest::newRow("linux") << "/root/Downloads/r.pdf"
                               << "r.pdf";
        QTest::newRow("bare") << "r.pdf"
                              << "r.pdf";
    }
    void fileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(DownloadText::fileNameOf(path), expected);
    }

    void progress_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("format");
        using S = DownloadText::State;
        QTest::newRow("running") << int(S::InProgress) << qint64(512) << qint64(2048) << 25 << true
                                 << "%p% - 512 B/2.00 KB 已下载/总大小 - 1.00 KB/s";
        QTest::newRow("running, no size") << int(S::InProgress) << qint64(512) << qint64(-1) << 0
                                          << true << "未知大小 512 B 已下载 -  1.00 KB/s";
        QTest::newRow("running, empty") << int(S::InProgress) << qint64(0) << qint64(0) << 0 << true
                                        << "%p% - 0 B/0 B 已下载/总大小 - 1.00 KB/s";
        QTest::newRow("completed") << int(S::Completed) << qint64(1536) << qint64(1536) << 100
                                   << false << "已完成 1.50 KB 已下载 -  1.00 KB/s";
        QTest::newRow("cancelled") << int(S::Cancelled) << qint64(10) << qint64(100) << 0 << false
                                   << "已取消 10 B 已下载 -  1.00 KB/s";
        QTest::newRow("interrupted") << int(S::Interrupted) << qint64(10) << qint64(100) << 0
                                     << false << "中断原因: Network error";
    }
    void progress()
    {
        QFETCH(int, state);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        const DownloadText::Progress p = DownloadText::progress(
            DownloadText::State(state), received, total, 1024, QStringLiteral("Network error"));
        QTEST(p.value, "value");
        QTEST(p.enabled, "enabled");
        QTEST(p.format, "format");
    }
};

QTEST_GUILESS_MAIN(TestWebRules)
#include "tst_webrules.moc"
