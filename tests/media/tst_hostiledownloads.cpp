/*
 * Runs DownLoadManager against a local raw HTTP server whose answers are malformed, cut short, too
 * slow or aimed at the wrong file, and checks both the signals and what lies on disk afterwards. A
 * test scripts answers by path, creates a manager, queues downloads and waits; where a good
 * download follows a bad one, its arrival shows that the queue went on. The tests share one server
 * and one month folder, so init() empties the cache and the receive records before each test. The
 * stall window is set once in initTestCase(), ahead of the first download.
 */
#include "media/downloadmanager.h"
#include "oaclient/transferstall.h"
#include "shell/chatfilename.h"
#include "shell/fileio.h"
#include "tests/support/rawhttpserver.h"
#include "tests/support/testfiles.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::RawHttpServer;
using TestSupport::readFile;
using TestSupport::writeFile;

// Ends with a slash, as in ".../Cache/file/2024-05/", so a file name can be appended directly.
// Code that needs the folder's own entry, such as a link in its place, cuts the slash off with
// chopped(1).
QString monthFolder()
{
    return FileIo::documentsLocation() + "/lumora_kvt/Cache/file/" +
           QDate::currentDate().toString("yyyy-MM") + "/";
}

QStringList entriesIn(const QString &folder)
{
    // Hidden and System are asked for so that leftovers show up too: a partial file with a leading
    // dot, or a link whose target is missing, which Qt lists only with System on Unix.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray good(const QByteArray &body)
{
    return RawHttpServer::plain("HTTP/1.1 200 OK", body);
}

} // namespace

// Downloads against a server that answers as no honest server does.
class TestHostileDownloads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        QDir().mkpath(FileIo::dataFolder());
        // Held and trickling answers end only through this window; 1500 ms leaves ample room
        // within the 20000 ms the tests wait.
        TransferStall::setTimeoutMs(1500);
    }
    void init()
    {
        // removeRecursively() deletes a link it meets without entering it, so a month folder that
        // linkedMonthFolderIsRefused() turned into a link is cleared as well. Only then can
        // mkpath() below make a real, empty folder there.
        QDir(FileIo::documentsLocation() + "/lumora_kvt/Cache").removeRecursively();
        QFile::remove(FileIo::receiveRecordsFilePath());
        QVERIFY(QDir().mkpath(monthFolder()));
        // Tests compare requests().size() with exact counts, so requests of an earlier test must
        // not remain.
        m_server.clear();
    }

    // Whatever the answer's fault, the download fails, leaves no file and the next one in
    // the queue runs.
    void badAnswersFail_data()
    {
        QTest::addColumn<QByteArray>("raw");
        // True keeps the connection open after the bytes are sent, so that no close tells the
        // client the answer is over.
        QTest::addColumn<bool>("hold");
        QTest::newRow("redirect") << RawHttpServer::plain("HTTP/1.1 302 Found", "moved",
                                                          "Location: /elsewhere\r\n")
                                  << false;
        // Carries no Location header, unlike the row above: the status alone has to fail the
        // download.
        QTest::newRow("permanent redirect")
            << RawHttpServer::plain("HTTP/1.1 301 Moved", "x") << false;
        QTest::newRow("server error")
            << RawHttpServer::plain("HTTP/1.1 500 Oops", "broken") << false;
        // Announces 1000 bytes, sends the 9 of "only this" and closes.
        QTest::newRow("shorter than its length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly this") << false;
        QTest::newRow("bad chunk size")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n")
            << false;
        // Chunk sizes are hexadecimal: 100 promises 256 bytes, and 3 arrive before the close.
        QTest::newRow("chunks cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100\r\nabc")
            << false;
        QTest::newRow("status of four digits")
            << RawHttpServer::plain("HTTP/1.1 2000 OK", "x") << false;
        QTest::newRow("unknown version") << RawHttpServer::plain("HTTP/1.2 200 OK", "x") << false;
        QTest::newRow("not http") << RawHttpServer::plain("ICY 200 OK", "x") << false;
        // 17 of 1000 bytes arrive and the connection stays open, so only the stall window can end
        // this download.
        QTest::newRow("stalled") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"
                                               "a first few bytes")
                                 << true;
    }
    void badAnswersFail()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, hold);
        m_server.answer("/bad", raw,
                        hold ? RawHttpServer::Ending::Hold : RawHttpServer::Ending::Close);
        m_server.answer("/good", good("the real file"));
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(&manager, &DownLoadManager::signalDownloadError);
        manager.downloadFile(m_server.url("/bad"), "bad.bin", "1", "1", "j", "u-bad");
        manager.downloadFile(m_server.url("/good"), "good.bin", "1", "1", "j", "u-good");
        // The bad download is queued first and must not emit this signal, so waiting for one
        // finish also waits until the queue has got past it. The two checks of the arguments below
        // confirm that the finish belongs to good.bin.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 300);
        QCOMPARE(finished.at(0).at(1).toString(), QString("good.bin"));
        // An exact listing, not just a check for bad.bin, also catches a partial file left under
        // some other name.
        QCOMPARE(entriesIn(monthFolder()), QStringList{"good.bin"});
        QCOMPARE(readFile(monthFolder() + "good.bin"), QByteArray("the real file"));
        // An empty result means that the receive records hold no entry for the failed download's
        // id.
        QCOMPARE(FileIo().readiniRevfilenotes("bad.bin", "", "u-bad"), QString());
    }

    // A server that keeps sending, but too little to matter, does not keep a download
    // alive: each byte (or endless informational answer) comes well within the window, the
    // rate over it stays far below the minimum. A head without end is refused too.
    void slowAnswersFail_data()
    {
        // Selects the branch in slowAnswersFail(): 0 trickles a good answer, 1 repeats an
        // informational one, anything else sends the oversized head.
        QTest::addColumn<int>("slowness");
        QTest::newRow("trickle") << 0;
        QTest::newRow("endless 100 Continue") << 1;
        QTest::newRow("head of a million lines") << 2;
    }
    void slowAnswersFail()
    {
        QFETCH(int, slowness);
        if (slowness == 0) {
            // The pause of 200 is far below the window of 1500, so no single silence is long
            // enough to end the download; its low rate has to.
            m_server.trickle("/bad", good("the real file"), 200);
        } else if (slowness == 1) {
            m_server.repeat("/bad", "HTTP/1.1 100 Continue\r\n\r\n", 200);
        } else {
            QByteArray flood = "HTTP/1.1 200 OK\r\n";
            // Each line is 12 bytes, so the head grows to about 12 million bytes. What follows is
            // a valid one-byte answer, which leaves the size of the head as the only reason to
            // refuse it.
            for (int i = 0; i < 1000 * 1000; ++i)
                flood += "X-Flood: 1\r\n";
            m_server.answer("/bad", flood + "Content-Length: 1\r\n\r\nx",
                            RawHttpServer::Ending::Hold);
        }
        m_server.answer("/good", good("the real file"));
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(&manager, &DownLoadManager::signalDownloadError);
        manager.downloadFile(m_server.url("/bad"), "bad.bin", "1", "1", "j", "u-bad");
        manager.downloadFile(m_server.url("/good"), "good.bin", "1", "1", "j", "u-good");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(finished.at(0).at(1).toString(), QString("good.bin"));
        QCOMPARE(entriesIn(monthFolder()), QStringList{"good.bin"});
    }

    // A cookie the server sets is never sent back: downloads carry no cookie at all.
    void downloadsCarryNoCookie()
    {
        m_server.answer("/first", RawHttpServer::plain("HTTP/1.1 200 OK", "1",
                                                       "Set-Cookie: JSESSIONID1=fixated; Path=/\r\n"
                                                       "Set-Cookie: SERVERID=lb1; Path=/\r\n"));
        m_server.answer("/second", good("2"));
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        manager.downloadFile(m_server.url("/first"), "1.bin", "1", "1", "j", "u1");
        // Goes to the same host and falls under Path=/, so a client that kept cookies would send
        // both of them here.
        manager.downloadFile(m_server.url("/second"), "2.bin", "1", "1", "j", "u2");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(m_server.requests().size(), 2);
        // Index 1 is the second request, since the queue runs the downloads in the order they were
        // added.
        QCOMPARE(m_server.cookiesOf(1), QList<QByteArray>());
    }

    // A month folder that is a link leads outside the cache: nothing is fetched into it.
    void linkedMonthFolderIsRefused()
    {
        QTemporaryDir outside;
        // QFile::link() does not overwrite an existing entry, so the real folder made by init()
        // has to go first.
        QVERIFY(QDir(monthFolder()).removeRecursively());
        QVERIFY(QFile::link(outside.path(), monthFolder().chopped(1)));
        m_server.answer("/x", good("payload"));
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        QSignalSpy failed(&manager, &DownLoadManager::signalDownloadError);
        manager.downloadFile(m_server.url("/x"), "x.bin", "1", "1", "j", "u");
        // Checked without waiting: the refusal is reported within the downloadFile() call itself,
        // before the event loop runs.
        QCOMPARE(failed.count(), 1);
        manager.startExploreExe("/bin/true", "y.bin", m_server.url("/x"));
        // Without its trailing slash the path names the link itself and not the folder behind it.
        // The link must still be there, neither removed nor replaced by a real folder.
        QTRY_VERIFY(QFileInfo(monthFolder().chopped(1)).isSymLink());
        QCOMPARE(finished.count(), 0);
        // Zero requests show that the folder is checked before the server is asked, not after the
        // data has come.
        QCOMPARE(m_server.requests().size(), 0);
        QCOMPARE(entriesIn(outside.path()), QStringList());
    }

    // A link in the month folder, whose target is missing, counts as a file there: the
    // download is stamped around it, and nothing is written through it.
    void danglingLinkIsNeverFollowed_data()
    {
        // The type also picks the folder: "1" is stored below file/, "3" below voice/.
        QTest::addColumn<QString>("type");
        QTest::newRow("document") << "1";
        QTest::newRow("voice, which replaces") << "3";
    }
    void danglingLinkIsNeverFollowed()
    {
        QFETCH(QString, type);
        QTemporaryDir outside;
        const QString folder = FileIo::documentsLocation() + "/lumora_kvt/Cache/" +
                               (type == "3" ? "voice/" : "file/") +
                               QDate::currentDate().toString("yyyy-MM") + "/";
        QVERIFY(QDir().mkpath(folder));
        // This file is never created, so the link dangles. QFileInfo::exists() follows links and
        // reports false for such an entry, which makes the name look free to a plain existence
        // check; writing to it would create planted.txt outside.
        const QString target = outside.filePath("planted.txt");
        QVERIFY(QFile::link(target, folder + "a.txt"));
        m_server.answer("/a", good("from the chat"));
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        manager.downloadFile(m_server.url("/a"), "a.txt", type, "1714572202", "j", "u");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(entriesIn(outside.path()), QStringList());
        if (type == "3") {
            // The voice file replaces the entry itself, not what it points to.
            QVERIFY(!QFileInfo(folder + "a.txt").isSymLink());
            QCOMPARE(readFile(folder + "a.txt"), QByteArray("from the chat"));
        } else {
            QVERIFY(QFileInfo(folder + "a.txt").isSymLink());
            // Built from the same time string that was given to downloadFile(), so the test does
            // not depend on how the stamp is written into the name.
            const QString stamped = ChatFileName::stampedPath(folder + "a.txt", "1714572202");
            QCOMPARE(readFile(stamped), QByteArray("from the chat"));
        }
    }

    // A zero character in a chat file name must not make the download land in (or append
    // to) the file whose name ends there.
    void zeroInANameTouchesNoOtherFile()
    {
        writeFile(monthFolder() + "report.pdf", "mine");
        m_server.answer("/r", good("theirs"));
        DownLoadManager manager;
        QSignalSpy finished(&manager, &DownLoadManager::signalReplyFinished);
        // QString keeps the zero, but a C string ends at it: passed on unchanged, this name would
        // open report.pdf. The checks below expect the zero to be dropped, giving report.pdf.exe.
        manager.downloadFile(m_server.url("/r"), QString("report.pdf") + QChar(0) + ".exe", "1",
                             "1", "j", "u");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(readFile(monthFolder() + "report.pdf"), QByteArray("mine"));
        QCOMPARE(readFile(monthFolder() + "report.pdf.exe"), QByteArray("theirs"));
    }

    // A picture fetch that does not complete leaves the picture that was there.
    void pictureKeptWhenTheFetchFails_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nhalf a pic");
        QTest::newRow("redirect") << RawHttpServer::plain("HTTP/1.1 302 Found", "moved",
                                                          "Location: /elsewhere\r\n");
    }
    void pictureKeptWhenTheFetchFails()
    {
        QFETCH(QByteArray, raw);
        QTemporaryDir dir;
        const QString picture = dir.filePath("face.png");
        writeFile(picture, "the old picture");
        m_server.answer("/bad", raw);
        m_server.answer("/good", good("the new picture"));
        DownLoadManager manager;
        manager.downloadPicture(m_server.url("/bad"), picture);
        // Waits until the bad request has reached the server, so that the good one is asked for
        // after it.
        QTRY_COMPARE(m_server.requests().size(), 1);
        manager.downloadPicture(m_server.url("/good"), dir.filePath("other.png"));
        // downloadPicture() is watched by no signal here, so the arrival of the second picture
        // marks the moment at which the first is checked.
        QTRY_COMPARE(readFile(dir.filePath("other.png")), QByteArray("the new picture"));
        QCOMPARE(readFile(picture), QByteArray("the old picture"));
        // Nothing but the two pictures may remain, so a temporary file left by the failed fetch
        // would show.
        QCOMPARE(entriesIn(dir.path()), (QStringList{"face.png", "other.png"}));
    }

private:
    RawHttpServer m_server;
};

QTEST_GUILESS_MAIN(TestHostileDownloads)
#include "tst_hostiledownloads.moc"
