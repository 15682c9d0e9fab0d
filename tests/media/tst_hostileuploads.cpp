/*
 * Sends a small text file through ChatTransferFile to a local raw HTTP server and counts the
 * replies reported for good, malformed, oversized and slow answers. Each upload runs in a
 * ChatTransferFileThread found as a child of the ChatTransferFile; a failure emits no reply, so
 * the tests hold that worker in a QPointer and take its deletion as the end of the upload. Only
 * then are the counts final. The server and the file are shared by the tests, and the stall window
 * is set before the first upload.
 */
#include "media/chattransferfile.h"
#include "media/chattransferfilethread.h"
#include "oaclient/streamedpost.h"
#include "oaclient/transferstall.h"
#include "tests/support/rawhttpserver.h"
#include "tests/support/testfiles.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::RawHttpServer;

// Also sent with the faulty status lines below, so that those rows can fail only because of the
// head and not because of the body.
const QByteArray kAccepted = "{\"status\":\"ok\",\"file_name\":\"a.txt\"}";

} // namespace

// Uploads against a server that answers as no honest server does.
class TestHostileUploads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        QVERIFY(TestSupport::writeFile(m_dir.filePath("a.txt"), "some text"));
        TransferStall::setTimeoutMs(1500);
    }
    void init() { m_server.clear(); }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("hold");
        // How many times sigReplyMessage must be emitted: 1 for an accepted upload, 0 for a failed
        // one.
        QTest::addColumn<int>("reports");
        QTest::newRow("accepted") << RawHttpServer::plain("HTTP/1.1 200 OK", kAccepted) << false
                                  << 1;
        QTest::newRow("http/1.0 accepted")
            << RawHttpServer::plain("HTTP/1.0 200 OK", kAccepted) << false << 1;
        QTest::newRow("unknown version")
            << RawHttpServer::plain("HTTP/1.7 200 OK", kAccepted) << false << 0;
        QTest::newRow("status of two digits")
            << RawHttpServer::plain("HTTP/1.1 20 OK", kAccepted) << false << 0;
        QTest::newRow("status of four digits")
            << RawHttpServer::plain("HTTP/1.1 2000 OK", kAccepted) << false << 0;
        // Has three characters like a real status, and a lenient number parser would read it as
        // 20.
        QTest::newRow("status with a sign")
            << RawHttpServer::plain("HTTP/1.1 +20 OK", kAccepted) << false << 0;
        QTest::newRow("not http") << RawHttpServer::plain("SIP/2.0 200 OK", kAccepted) << false
                                  << 0;
        // The padding alone is as long as the limit, so the JSON around it takes the body over.
        // The text is otherwise a well-formed success.
        QTest::newRow("oversized")
            << RawHttpServer::plain("HTTP/1.1 200 OK",
                                    "{\"status\":\"ok\",\"pad\":\"" +
                                        QByteArray(int(StreamedPost::answerLimit()), 'p') + "\"}")
            << false << 0;
        // One byte of the 500 announced arrives and the connection stays open, so the stall window
        // has to end the upload.
        QTest::newRow("stalled") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{")
                                 << true << 0;
    }
    void answers()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, hold);
        QFETCH(int, reports);
        m_server.answer("/up", raw,
                        hold ? RawHttpServer::Ending::Hold : RawHttpServer::Ending::Close);
        ChatTransferFile uploads;
        QSignalSpy replied(&uploads, &ChatTransferFile::sigReplyMessage);
        uploads.start(m_server.url("/up"), m_dir.filePath("a.txt"), "s", "uid");
        // The worker already exists when start() returns. QPointer turns null when the worker is
        // deleted, which makes it usable after that point.
        QPointer<ChatTransferFileThread> worker = uploads.findChild<ChatTransferFileThread *>();
        QVERIFY(worker);
        // The worker goes once its upload has ended, however it ended.
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 20000);
        QCOMPARE(replied.count(), reports);
        // Exactly one request: a failed upload is not sent a second time.
        QCOMPARE(m_server.requests().size(), 1);
    }

    // A server that reads the upload and then answers too little too slowly does not keep
    // it alive: each byte comes well within the window, the rate over it stays far below
    // the minimum.
    void slowAnswersFail_data()
    {
        QTest::addColumn<bool>("continues");
        QTest::newRow("trickle") << false;
        QTest::newRow("endless 100 Continue") << true;
    }
    void slowAnswersFail()
    {
        QFETCH(bool, continues);
        if (continues)
            m_server.repeat("/up", "HTTP/1.1 100 Continue\r\n\r\n", 200);
        else
            m_server.trickle("/up", RawHttpServer::plain("HTTP/1.1 200 OK", kAccepted), 200);
        ChatTransferFile uploads;
        QSignalSpy replied(&uploads, &ChatTransferFile::sigReplyMessage);
        uploads.start(m_server.url("/up"), m_dir.filePath("a.txt"), "s", "uid");
        QPointer<ChatTransferFileThread> worker = uploads.findChild<ChatTransferFileThread *>();
        QVERIFY(worker);
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 20000);
        QCOMPARE(replied.count(), 0);
    }

    // These ids would alter the request if copied into its head: a line break begins a header of
    // its own, and a ';' begins another cookie. The upload must end without a reply and without
    // reaching the server.
    void lineBreakInTheIdSendsNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("CR LF") << "s\r\nX-Injected: 1";
        QTest::newRow("LF") << "s\nX-Injected: 1";
        QTest::newRow("zero") << QString("s") + QChar(0) + "t";
        QTest::newRow("another cookie") << "s; admin=1";
    }
    void lineBreakInTheIdSendsNothing()
    {
        QFETCH(QString, id);
        m_server.answer("/up", RawHttpServer::plain("HTTP/1.1 200 OK", kAccepted));
        ChatTransferFile uploads;
        QSignalSpy replied(&uploads, &ChatTransferFile::sigReplyMessage);
        uploads.start(m_server.url("/up"), m_dir.filePath("a.txt"), id, "uid");
        QPointer<ChatTransferFileThread> worker = uploads.findChild<ChatTransferFileThread *>();
        // Unlike the other tests, this one does not require a worker: if none was started, the
        // pointer is null from the outset and the wait passes at once.
        QTRY_VERIFY(worker.isNull());
        QCOMPARE(replied.count(), 0);
        QCOMPARE(m_server.requests().size(), 0);
    }

private:
    RawHttpServer m_server;
    // Holds a.txt for the whole run, as initTestCase() writes it only once; the folder is deleted
    // with the test object.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestHostileUploads)
#include "tst_hostileuploads.moc"
