#include "web/rules/downloadtext.h"
#include "web/rules/oaorigin.h"
#include "web/rules/referrerrule.h"
#include "web/rules/refusalrate.h"
#include "web/rules/sessiontext.h"
#include "web/rules/webrouting.h"
#include "web/rules/windowgeometry.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

// The embedded web's decisions on text: session cuts, routing, origins, download texts and
// names, and how often refused bridge commands are logged.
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

    // A window goes on the screen: centred where asked, pushed inside the available area
    // (a second screen's area does not start at 0,0), shrunk where it is larger.
    void placed_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1366, 740);
        QTest::newRow("centred") << QSize(678, 331) << screen << screen.center()
                                 << QRect(344, 204, 678, 331);
        QTest::newRow("near the bottom")
            << QSize(678, 331) << screen << QPoint(683, 730) << QRect(345, 409, 678, 331);
        QTest::newRow("left of the screen")
            << QSize(400, 300) << screen << QPoint(-500, 100) << QRect(0, 0, 400, 300);
        QTest::newRow("second screen") << QSize(400, 300) << QRect(1366, 0, 1920, 1050)
                                       << QPoint(1366, 1040) << QRect(1366, 750, 400, 300);
        QTest::newRow("larger than the screen")
            << QSize(2000, 900) << screen << screen.center() << QRect(0, 0, 1366, 740);
    }
    void placed()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        QFETCH(QPoint, centre);
        QFETCH(QRect, expected);
        const QRect rect = WindowGeometry::placed(size, area, centre);
        QCOMPARE(rect, expected);
        QVERIFY(area.contains(rect));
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
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("format");
        using S = DownloadText::State;
        const QString none;
        QTest::newRow("running") << int(S::InProgress) << qint64(512) << qint64(2048) << none << 25
                                 << true << "%p% - 512 B/2.00 KB 已下载/总大小 - 1.00 KB/s";
        QTest::newRow("running, no size") << int(S::InProgress) << qint64(512) << qint64(-1) << none
                                          << 0 << true << "未知大小 512 B 已下载 -  1.00 KB/s";
        QTest::newRow("running, empty") << int(S::InProgress) << qint64(0) << qint64(0) << none << 0
                                        << true << "%p% - 0 B/0 B 已下载/总大小 - 1.00 KB/s";
        QTest::newRow("completed") << int(S::Completed) << qint64(1536) << qint64(1536) << none
                                   << 100 << false << "已完成 1.50 KB 已下载 -  1.00 KB/s";
        QTest::newRow("cancelled") << int(S::Cancelled) << qint64(10) << qint64(100) << none << 0
                                   << false << "已取消 10 B 已下载 -  1.00 KB/s";
        QTest::newRow("interrupted")
            << int(S::Interrupted) << qint64(10) << qint64(100) << "Network error" << 0 << false
            << "下载中断 - 中断原因: Network error";
        QTest::newRow("cut, no reason")
            << int(S::Interrupted) << qint64(10) << qint64(100) << none << 0 << false << "下载中断";
    }
    void progress()
    {
        QFETCH(int, state);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, reason);
        const DownloadText::Progress p =
            DownloadText::progress(DownloadText::State(state), received, total, 1024, reason);
        QTEST(p.value, "value");
        QTEST(p.enabled, "enabled");
        QTEST(p.format, "format");
    }

    void freeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        const QString longBase(300, QLatin1Char('a'));
        const QString longChinese(100, QChar(0x62a5)); // 300 bytes of UTF-8
        const QString emoji = QString::fromUtf8("\xf0\x9f\x93\x84");
        QTest::newRow("free") << "报告.pdf" << QStringList() << "报告.pdf";
        QTest::newRow("taken") << "报告.pdf" << QStringList{"报告.pdf"} << "报告 (1).pdf";
        QTest::newRow("next free")
            << "a.bin" << QStringList{"a.bin", "a (1).bin", "a (2).bin"} << "a (3).bin";
        QTest::newRow("gap used") << "a.bin" << QStringList{"a.bin", "a (2).bin"} << "a (1).bin";
        QTest::newRow("no extension") << "README" << QStringList{"README"} << "README (1)";
        QTest::newRow("last dot only")
            << "data.tar.gz" << QStringList{"data.tar.gz"} << "data.tar (1).gz";
        QTest::newRow("hidden file") << ".profile" << QStringList{".profile"} << ".profile (1)";
        QTest::newRow("dot in a long tail")
            << "v1.release notes" << QStringList{"v1.release notes"} << "v1.release notes (1)";
        QTest::newRow("long, extension kept")
            << longBase + ".pdf" << QStringList() << QString(251, QLatin1Char('a')) + ".pdf";
        QTest::newRow("long and taken")
            << longBase + ".pdf" << QStringList{QString(251, QLatin1Char('a')) + ".pdf"}
            << QString(247, QLatin1Char('a')) + " (1).pdf";
        QTest::newRow("long Chinese, whole characters")
            << longChinese + ".docx" << QStringList() << QString(83, QChar(0x62a5)) + ".docx";
        QTest::newRow("long without extension")
            << longBase << QStringList() << QString(255, QLatin1Char('a'));
        QTest::newRow("surrogate pair not split")
            << QString(254, QLatin1Char('b')) + emoji << QStringList()
            << QString(254, QLatin1Char('b'));
    }
    void freeName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QStringList asked;
        const QString free = DownloadText::freeName(name, [&](const QString &candidate) {
            asked << candidate;
            return taken.contains(candidate);
        });
        QCOMPARE(free, expected);
        QVERIFY(free.toUtf8().size() <= 255);
        QVERIFY(asked.size() <= taken.size() + 1);
        // The file system takes the name as it is.
        QTemporaryDir dir;
        QFile file(dir.filePath(free));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    }

    void refusalRate_data()
    {
        // Refusals as "origin@ms"; a "due@ms" step asks for the counts due then.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("first is said") << QStringList{"a@0"} << QStringList{"a"};
        QTest::newRow("flood in a minute")
            << QStringList{"a@0", "a@1", "a@2", "a@59999", "due@59999", "due@60000"}
            << QStringList{"a", "a: 3"};
        QTest::newRow("a lone refusal has no count")
            << QStringList{"a@0", "due@60000", "a@60001"} << QStringList{"a", "a"};
        QTest::newRow("next minute says the count before")
            << QStringList{"a@0", "a@10", "a@60000"} << QStringList{"a", "a +1"};
        QTest::newRow("origins apart")
            << QStringList{"a@0", "b@5", "a@6", "b@7", "b@8", "due@60010"}
            << QStringList{"a", "b", "a: 1", "b: 2"};
    }
    void refusalRate()
    {
        QFETCH(QStringList, steps);
        RefusalRate rate;
        QStringList said;
        for (const QString &step : qAsConst(steps)) {
            const QString what = step.section(QLatin1Char('@'), 0, 0);
            const qint64 at = step.section(QLatin1Char('@'), 1).toLongLong();
            if (what == QLatin1String("due")) {
                for (const RefusalRate::Count &count : rate.due(at))
                    said << QStringLiteral("%1: %2").arg(count.origin).arg(count.refusals);
                continue;
            }
            const RefusalRate::Verdict verdict = rate.refuse(what, at);
            if (verdict.say)
                said << (verdict.earlier ? QStringLiteral("%1 +%2").arg(what).arg(verdict.earlier)
                                         : what);
        }
        QTEST(said, "said");
    }

    void refusalRateTimer()
    {
        RefusalRate rate;
        QCOMPARE(rate.nextDueMs(), qint64(-1));
        rate.refuse(QStringLiteral("a"), 100);
        rate.refuse(QStringLiteral("b"), 50);
        QCOMPARE(rate.nextDueMs(), qint64(50 + RefusalRate::kWindowMs));
        rate.due(200 + RefusalRate::kWindowMs);
        QCOMPARE(rate.nextDueMs(), qint64(-1));
    }
};

QTEST_GUILESS_MAIN(TestWebRules)
#include "tst_webrules.moc"
