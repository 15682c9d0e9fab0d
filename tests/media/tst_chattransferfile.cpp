/*
 * Runs chat file uploads against a local OA test server, or against a small scripted server, and
 * checks both the bytes sent and the signals that come back. A front object starts one worker per
 * upload, and the workers live as its children until they end. Tests therefore wait either for a
 * reply signal or for the last child to vanish, the latter being the only mark of the end when no
 * reply is due. The server, session and dialog recorder are shared by all tests, and the request
 * log is emptied before each one.
 */
#include "media/chattransferfile.h"
#include "media/chattransferfilethread.h"
#include "shell/dialogs.h"
#include "tests/support/freeport.h"
#include "tests/support/oaserver.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Multipart boundary the uploads must use. The Content-Type header carries it bare, while each
// delimiter in the body puts two more dashes in front of it.
const QByteArray kB = "--------------------------------------adf70as00sd0fsf";

// Builds everything that precedes the file's own bytes: three form fields, then the headers of the
// file part. The filename is the full local path in UTF-8, not just the last component, so the
// expected length depends on where the temporary folder lies.
QByteArray head(const QString &path)
{
    return "--" + kB + "\r\nContent-Disposition: form-data; name=\"DEST_UID\"\r\n\r\n1\r\n--" + kB +
           "\r\nContent-Disposition: form-data; name=\"DURATION\"\r\n\r\n0\r\n--" + kB +
           "\r\nContent-Disposition: form-data; name=\"UPLOAD_MODE\"\r\n\r\n0\r\n--" + kB +
           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + path.toUtf8() +
           "\"\r\nContent-Type: multipart/form-data\r\n\r\n";
}

// Builds what follows the file's bytes. The leading line break belongs to the delimiter and not to
// the file, and the two dashes after the last boundary close the whole body.
QByteArray tail()
{
    return "\r\n--" + kB + "\r\nContent-Disposition: form-data; name=\"upload\"\r\n\r\n1\r\n--" +
           kB + "--\r\n";
}

// Returns the path even if the file could not be opened, so a failure here shows up later in the
// test. The QFile closes on leaving the function, which flushes the content before an upload reads
// it.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Looks a header up in the server's record of a request, kept as an array of name and value pairs.
// Case is ignored as HTTP requires, the first match wins, and a missing header gives a null
// string.
QString header(const QJsonObject &request, const QString &name)
{
    for (const QJsonValue &pair : request.value("headers").toArray()) {
        if (pair.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.toArray().at(1).toString();
    }
    return QString();
}

// Keeps just the POST requests from the server's log, in their recorded order, so that other
// traffic does not disturb the counts in the tests.
QList<QJsonObject> uploads(TestSupport::OaServer &oa)
{
    QList<QJsonObject> out;
    for (const QJsonValue &value : oa.requests(true)) {
        if (value.toObject().value("method").toString() == "POST")
            out << value.toObject();
    }
    return out;
}

// Takes the place of real dialogs, which would block a test run. An about box is recorded as
// title, bar and text; warnings and information boxes are dropped, and the choosers return a null
// string as if the user had cancelled.
class Answers : public Dialogs::Responder
{
public:
    QStringList abouts;
    void about(QWidget *, const QString &title, const QString &text) override
    {
        abouts << title + "|" + text;
    }
    void warning(QWidget *, const QString &, const QString &) override {}
    void information(QWidget *, const QString &, const QString &) override {}
    QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    QString getOpenFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    QString getExistingDirectory(QWidget *, const QString &, const QString &) override
    {
        return QString();
    }
};

// True once no worker is left below the front object. A worker must have been deleted, not merely
// finished, to drop out of this list, and a front that never started one counts as done too.
bool workersGone(ChatTransferFile &front)
{
    return front.findChildren<ChatTransferFileThread *>().isEmpty();
}

// Runs a real event loop until the spy holds count signals: the upload's data crosses
// threads once per chunk, which a polling wait would slow to a crawl.
bool waitForCount(QSignalSpy &spy, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // One wait ends at the next signal, so the loop goes on until enough have come. The lower
    // bound of 1 ms covers a deadline that runs out between the two checks.
    while (spy.count() < count && !deadline.hasExpired())
        spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    return spy.count() >= count;
}

// Answers one upload with fixed bytes once it has read the whole request, over TLS when
// given a certificate, and then closes the connection or keeps it open.
class AnswerServer : public QTcpServer
{
public:
    QByteArray answer;
    // True ends the connection after the answer, which is how a body without a length is finished
    // or one with a length is cut short.
    bool closeAfter = false;
    // Left null for plain TCP; setting it switches each new connection to TLS, and then the key
    // must be set as well.
    QSslCertificate certificate;
    QSslKey key;
    // Body bytes received so far for the latest request, counted once its headers are complete. It
    // stays 0 if a TLS client breaks off the handshake, because no decrypted data ever arrives.
    qint64 bodyBytes = 0;

protected:
    // Builds the socket itself instead of leaving that to QTcpServer, because the choice between
    // plain and TLS has to be made before any byte is read. The server is the parent of each
    // socket and so cleans it up.
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket = nullptr;
        if (certificate.isNull()) {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        } else {
            auto *tls = new QSslSocket(this);
            tls->setSocketDescriptor(descriptor);
            // Certificate and key have to be in place before the handshake starts on the next
            // lines.
            tls->setLocalCertificate(certificate);
            tls->setPrivateKey(key);
            tls->startServerEncryption();
            socket = tls;
        }
        // A request can arrive in many pieces, so the bytes collected so far need storage that
        // outlives one call of the lambda. Each connection has its own buffer, freed when its
        // socket is destroyed.
        auto *request = new QByteArray;
        connect(socket, &QObject::destroyed, [request] { delete request; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            *request += socket->readAll();
            // Finds the blank line that ends the headers; -1 means they are still incomplete, and
            // the handler then waits for the next piece.
            const int end = request->indexOf("\r\n\r\n");
            // The two extra bytes keep the line break of the last header, without which the
            // pattern would miss a Content-Length standing in that place.
            const QRegularExpressionMatch length =
                QRegularExpression("\r\nContent-Length: (\\d+)\r\n")
                    .match(QString::fromLatin1(request->left(end + 2)));
            if (end < 0 || !length.hasMatch())
                return;
            // The four bytes taken off are the blank-line marker itself. With headers ending at
            // offset 200 and 1204 bytes read, the body so far is 1000 bytes.
            bodyBytes = request->size() - end - 4;
            if (bodyBytes < length.captured(1).toLongLong())
                return;
            socket->write(answer);
            // Closing this way still sends the answer waiting in the socket's buffer first, so the
            // client gets all of it before the end of the stream.
            if (closeAfter)
                socket->disconnectFromHost();
        });
    }
};

} // namespace

class TestChatTransferFile : public QObject
{
    Q_OBJECT
private slots:
    // The session obtained here goes into each upload and is expected back as a cookie. The
    // responder must be set before a test can trigger a dialog.
    void initTestCase()
    {
        QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
        m_session = m_oa.signIn();
        QVERIFY(!m_session.isEmpty());
        Dialogs::setResponder(&m_answers);
    }
    // Takes the recorder out of use while it still exists, since it is a member of this test
    // object.
    void cleanupTestCase() { Dialogs::setResponder(nullptr); }
    // Runs before every data row, which lets tests count the uploads of their own row alone.
    void init() { m_oa.clearRequests(); }

    void bodyOnTheWire_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        // The second line of this content starts with two dashes like a delimiter but lacks the
        // boundary text, so it has to travel as ordinary data.
        QTest::newRow("small file") << QByteArray("line one\r\n--not a boundary\r\n") << "a.txt";
        QTest::newRow("zero bytes") << QByteArray() << "empty.txt";
        // The length of 4 is given explicitly because the data starts with a zero byte, at which a
        // plain C string would end. The name checks that the path is sent as UTF-8.
        QTest::newRow("binary, chinese name")
            << QByteArray("\x00\xff\r\n", 4) << QString::fromUtf8("报告.doc");
    }
    // Compares the request byte for byte with head, content and tail. The reply signal carries the
    // kind, a zero, the server's answer text, the user id and the local path, in that order.
    void bodyOnTheWire()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = writeFile(dir, name, content);
        ChatTransferFile front;
        QSignalSpy replies(&front, &ChatTransferFile::sigReplyMessage);
        QVERIFY(front.start(m_oa.url("/oa/file/upload?type=file"), path, m_session, "uid-7"));
        QVERIFY(waitForCount(replies, 1, 20000));
        QCOMPARE(replies.at(0).at(0).toInt(), 1);
        QCOMPARE(replies.at(0).at(1).toInt(), 0);
        QCOMPARE(replies.at(0).at(3).toString(), QString("uid-7"));
        QCOMPARE(replies.at(0).at(4).toString(), path);
        const QJsonObject answer =
            QJsonDocument::fromJson(replies.at(0).at(2).toString().toUtf8()).object();
        QCOMPARE(answer.value("file_size").toInt(), content.size());

        const QList<QJsonObject> seen = uploads(m_oa);
        QCOMPARE(seen.size(), 1);
        const QByteArray expected = head(path) + content + tail();
        QCOMPARE(TestSupport::OaServer::body(seen.at(0)), expected);
        // The announced length covers the entire multipart body. For the empty file it is still
        // the size of head plus tail, not 0.
        QCOMPARE(header(seen.at(0), "Content-Length"), QString::number(expected.size()));
        QCOMPARE(header(seen.at(0), "Content-Type"),
                 QString("multipart/form-data; boundary=" + kB));
        QCOMPARE(seen.at(0).value("cookie").toArray().size(), 1);
        QCOMPARE(seen.at(0).value("cookie").toArray().at(0).toString(), "JSESSIONID1=" + m_session);
        // Lets the worker delete itself before the front object and the temporary folder go out of
        // scope.
        QTRY_VERIFY(workersGone(front));
    }

    void kindFromAnswer_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("kind");
        QTest::newRow("server: picture") << "/oa/file/upload?type=img" << 2;
        QTest::newRow("server: voice") << "/oa/file/upload?type=voice" << 3;
        QTest::newRow("server: file") << "/oa/file/upload?type=file" << 1;
        // Makes an address whose query holds the wanted answer. Percent-encoding keeps quotes,
        // braces and angle brackets from breaking the URL.
        const auto reply = [](const char *body) {
            return "/test/reply?body=" + QString::fromLatin1(QUrl::toPercentEncoding(body));
        };
        // A picture's key outweighs a voice's when both are present, hence kind 2 and not 3.
        QTest::newRow("both keys")
            << reply(R"({"status":"ok","file_height":3,"voice_time":2})") << 2;
        // In this and the following rows kind 0 is no value of the signal; it means that no reply
        // may be emitted at all.
        QTest::newRow("status error") << reply(R"({"status":"error","file_height":3})") << 0;
        QTest::newRow("no status") << reply(R"({"file_height":3})") << 0;
        QTest::newRow("array") << reply(R"([{"status":"ok"}])") << 0;
        QTest::newRow("not json") << reply("<html>ok</html>") << 0;
    }
    void kindFromAnswer()
    {
        QFETCH(QString, query);
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString path = writeFile(dir, "x.png", "not really a picture");
        ChatTransferFile front;
        QSignalSpy replies(&front, &ChatTransferFile::sigReplyMessage);
        front.start(m_oa.url(query), path, m_session, "u");
        // Waiting for the worker rather than for a signal works for both sorts of row, as the
        // rejected answers never emit one.
        QTRY_VERIFY_WITH_TIMEOUT(workersGone(front), 20000);
        QCOMPARE(replies.count(), kind ? 1 : 0);
        if (kind)
            QCOMPARE(replies.at(0).at(0).toInt(), kind);
    }

    void answerFraming_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<int>("kind");
        // The answer is 29 bytes long, a number the chunk sizes and false lengths below build on.
        // The local head in this function is the start of an HTTP answer and hides the multipart
        // helper of the same name.
        const QByteArray ok = R"({"status":"ok","file_id":"x"})";
        const QByteArray okLength = QByteArray::number(ok.size());
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        QTest::newRow("length, kept open")
            << head + "Content-Length: " + okLength + "\r\n\r\n" + ok << false << 1;
        // The first chunk holds 5 bytes and carries an extension after its size; the second holds
        // the other 24, written in hex as 18. A zero chunk and a trailer follow. As the connection
        // stays open, the client must spot the end from the framing alone.
        QTest::newRow("chunked, kept open")
            << head + "Transfer-Encoding: chunked\r\n\r\n5;x=y\r\n" + ok.left(5) + "\r\n" +
                   QByteArray::number(ok.size() - 5, 16) + "\r\n" + ok.mid(5) +
                   "\r\n0\r\nX-Trailer: 1\r\n\r\n"
            << false << 1;
        // With neither a length nor chunks, the close is the regular end of the body, so this cut
        // is a success while the later ones are not.
        QTest::newRow("ended by the close") << head + "\r\n" + ok << true << 1;
        // The interim answer with status 100 has to be skipped, and the final one behind it read
        // from the same stream.
        QTest::newRow("informational answer first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + head + "Content-Length: " + okLength + "\r\n\r\n" +
                   ok
            << false << 1;
        // Announces 39 bytes but delivers 29, so even a complete JSON text must not count as an
        // answer.
        QTest::newRow("closed inside the body")
            << head + "Content-Length: " + QByteArray::number(ok.size() + 10) + "\r\n\r\n" + ok
            << true << 0;
        // The chunk size is hex 40, that is 64 bytes, of which 29 arrive before the close.
        QTest::newRow("closed inside a chunk")
            << head + "Transfer-Encoding: chunked\r\n\r\n40\r\n" + ok << true << 0;
        QTest::newRow("closed inside the headers") << head << true << 0;
        QTest::newRow("not an HTTP answer") << "ok\r\n\r\n" + ok << true << 0;
    }
    void answerFraming()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closeAfter);
        QFETCH(int, kind);
        AnswerServer server;
        server.answer = answer;
        server.closeAfter = closeAfter;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        // At this size the upload is likely to reach the server in several reads, and the server
        // answers only after the last of them.
        const QString path = writeFile(dir, "a.txt", QByteArray(300000, 'z'));
        ChatTransferFile front;
        QSignalSpy replies(&front, &ChatTransferFile::sigReplyMessage);
        front.start(QString("http://127.0.0.1:%1/up").arg(server.serverPort()), path, m_session,
                    "u");
        QTRY_VERIFY_WITH_TIMEOUT(workersGone(front), 20000);
        QCOMPARE(replies.count(), kind ? 1 : 0);
        // The text must come through without chunk sizes, extension or trailer, whichever framing
        // the row used.
        if (kind)
            QCOMPARE(replies.at(0).at(2).toString(), QString(R"({"status":"ok","file_id":"x"})"));
    }

    // Start reports true here, since the connection is tried later and its failure is no failure
    // to start. The worker must still end by itself, without a reply.
    void unreachableServerEndsQuietly()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "a.txt", "x");
        ChatTransferFile front;
        QSignalSpy replies(&front, &ChatTransferFile::sigReplyMessage);
        QVERIFY(front.start(QString("http://127.0.0.1:%1/up").arg(TestSupport::freePort()), path,
                            m_session, "u"));
        QTRY_VERIFY_WITH_TIMEOUT(workersGone(front), 20000);
        QCOMPARE(replies.count(), 0);
    }

    void certificateChecked_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << true;
        QTest::newRow("unknown issuer") << false;
    }
    void certificateChecked()
    {
        QFETCH(bool, trusted);
        // Skipping is decided before any certificate is made, because a Qt build without TLS can
        // run neither row.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS in this Qt");
        QTemporaryDir dir;
        QProcess openssl;
        openssl.setWorkingDirectory(dir.path());
        // Makes a self-signed certificate for the very IP address the client connects to, so the
        // host check passes in both rows and just the issuer decides. The key is written without a
        // passphrase, which lets QSslKey read it directly.
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
        QFile certFile(dir.filePath("cert.pem"));
        QFile keyFile(dir.filePath("key.pem"));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));

        const QByteArray ok = R"({"status":"ok"})";
        AnswerServer server;
        server.certificate = QSslCertificate(certFile.readAll());
        server.key = QSslKey(keyFile.readAll(), QSsl::Ec);
        server.answer =
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(ok.size()) + "\r\n\r\n" + ok;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The default configuration applies to the whole process. It is saved here and must be put
        // back, or the added issuer would carry over into the next row and the later tests.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        if (trusted) {
            QSslConfiguration configuration = saved;
            configuration.addCaCertificate(server.certificate);
            QSslConfiguration::setDefaultConfiguration(configuration);
        }
        const QString path = writeFile(dir, "a.txt", "secret");
        ChatTransferFile front;
        QSignalSpy replies(&front, &ChatTransferFile::sigReplyMessage);
        front.start(QString("https://127.0.0.1:%1/up").arg(server.serverPort()), path, m_session,
                    "u");
        // A plain wait is used because a failing QTRY macro would leave the function before the
        // old configuration is restored. The result is checked after that.
        const bool gone = QTest::qWaitFor([&] { return workersGone(front); }, 20000);
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY(gone);
        QCOMPARE(replies.count(), trusted ? 1 : 0);
        // The 6 is the length of the file's content. With an unknown issuer the count must be 0:
        // the upload has to stop before a single body byte reaches the server.
        QCOMPARE(server.bodyBytes, trusted ? qint64(head(path).size() + 6 + tail().size()) : 0);
    }

    // Starts both uploads from one front object without waiting in between. Either may finish
    // first, so replies and progress are matched by user id instead of by position.
    void twoUploadsReportSeparately()
    {
        QTemporaryDir dir;
        const QString first = writeFile(dir, "one.bin", QByteArray(3 << 20, 'a'));
        const QString second = writeFile(dir, "two.bin", QByteArray(1 << 20, 'b'));
        ChatTransferFile front;
        QSignalSpy replies(&front, &ChatTransferFile::sigReplyMessage);
        QSignalSpy progress(&front, &ChatTransferFile::sigSendFileData);
        front.start(m_oa.url("/oa/file/upload"), first, m_session, "peer-1");
        front.start(m_oa.url("/oa/file/upload"), second, m_session, "peer-2");
        QVERIFY(waitForCount(replies, 2, 30000));

        QHash<QString, QString> pathOf;
        for (const QList<QVariant> &reply : replies) {
            pathOf.insert(reply.at(3).toString(), reply.at(4).toString());
            const QJsonObject answer =
                QJsonDocument::fromJson(reply.at(2).toString().toUtf8()).object();
            QCOMPARE(answer.value("file_size").toInt(),
                     reply.at(3).toString() == "peer-1" ? 3 << 20 : 1 << 20);
        }
        QCOMPARE(pathOf.value("peer-1"), first);
        QCOMPARE(pathOf.value("peer-2"), second);

        QHash<QString, qlonglong> lastSent;
        // A report holds the bytes sent, the total, the user id and the path. Later reports
        // overwrite earlier ones, which leaves the final count for each peer.
        for (const QList<QVariant> &report : progress) {
            QVERIFY(report.at(0).toLongLong() > 0);
            QVERIFY(report.at(1).toLongLong() > 0);
            QCOMPARE(report.at(3).toString(), pathOf.value(report.at(2).toString()));
            lastSent[report.at(2).toString()] = report.at(0).toLongLong();
        }
        // Progress counts the whole multipart body, so the last value exceeds the 3,145,728 bytes
        // of the file by head and tail.
        QCOMPARE(lastSent.value("peer-1"),
                 qlonglong(head(first).size() + (3 << 20) + tail().size()));
        QCOMPARE(lastSent.value("peer-2"),
                 qlonglong(head(second).size() + (1 << 20) + tail().size()));
    }

    void unreadableFileShowsMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.txt";
        QTest::newRow("folder") << "sub";
    }
    void unreadableFileShowsMessage()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("sub");
        const QString path = dir.filePath(name);
        m_answers.abouts.clear();
        ChatTransferFile front;
        QSignalSpy replies(&front, &ChatTransferFile::sigReplyMessage);
        // Start still returns true for a missing file or a folder. The message must have been
        // shown by the time it returns, as the next line checks it without running the event loop.
        QVERIFY(front.start(m_oa.url("/oa/file/upload"), path, m_session, "u"));
        QCOMPARE(m_answers.abouts, QStringList{"错误提示|" + path + "文件是空文件或是文件夹"});
        QTRY_VERIFY(workersGone(front));
        QCOMPARE(replies.count(), 0);
        QVERIFY(uploads(m_oa).isEmpty());
    }

    void zeroProgressNotForwarded()
    {
        ChatTransferFileThread worker;
        worker.setUserid("u");
        worker.setPostFilePath("/p");
        QSignalSpy progress(&worker, &ChatTransferFileThread::sigSendFileData);
        // Of these four pairs only 5 of 10 passes, because a report with a zero on either side is
        // dropped.
        const QList<QPair<qlonglong, qlonglong>> reports{{0, 10}, {10, 0}, {0, 0}, {5, 10}};
        for (const auto &report : reports)
            QVERIFY(QMetaObject::invokeMethod(&worker, "onUploadProgress",
                                              Q_ARG(qlonglong, report.first),
                                              Q_ARG(qlonglong, report.second)));
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.at(0),
                 QList<QVariant>({qlonglong(5), qlonglong(10), QString("u"), QString("/p")}));
    }
    void emptyArgumentsSendNothing_data()
    {
        QTest::addColumn<bool>("emptyPath");
        QTest::newRow("empty path") << true;
        QTest::newRow("empty address") << false;
    }
    // Tries the worker directly and then through the front object. The worker's start returns
    // false when path or address is empty, whereas the front's returns true, and neither shows a
    // message or sends anything.
    void emptyArgumentsSendNothing()
    {
        QFETCH(bool, emptyPath);
        m_answers.abouts.clear();
        // A worker ends itself once it has nothing (more) to do.
        QPointer<ChatTransferFileThread> worker = new ChatTransferFileThread;
        worker->setPostFilePath(emptyPath ? QString() : QString("/etc/hostname"));
        worker->setServerAddr(emptyPath ? m_oa.url("/oa/file/upload") : QString());
        QVERIFY(!worker->start());
        // The guarded pointer turns null when the worker deletes itself, so the test must not
        // delete it.
        QTRY_VERIFY(worker.isNull());
        ChatTransferFile front;
        QVERIFY(front.start(emptyPath ? m_oa.url("/oa/file/upload") : QString(),
                            emptyPath ? QString() : QString("/etc/hostname"), m_session, "u"));
        QTRY_VERIFY(workersGone(front));
        QVERIFY(m_answers.abouts.isEmpty());
        QVERIFY(uploads(m_oa).isEmpty());
    }

    void fileOver2GiB()
    {
        // A sparse file with marked ends: the server's size and checksum of the file part
        // show the whole file went out, streamed, with the right length.
        QTemporaryDir dir;
        const QString path = dir.filePath("big.iso");
        // Gives 2,147,487,747 bytes, just beyond what a signed 32-bit number holds. The cast comes
        // before the shift because shifting a plain int that far would not fit.
        const qint64 size = (qint64(1) << 31) + 4099;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("start");
        QVERIFY(file.resize(size));
        // Stepping back three bytes makes the end marker fill the last positions without growing
        // the file.
        QVERIFY(file.seek(size - 3));
        file.write("end");
        file.close();

        QCryptographicHash hash(QCryptographicHash::Sha256);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(hash.addData(&file));
        file.close();

        ChatTransferFile front;
        QSignalSpy replies(&front, &ChatTransferFile::sigReplyMessage);
        front.start(m_oa.url("/oa/file/upload?type=file"), path, m_session, "big");
        QVERIFY(waitForCount(replies, 1, 240000));
        const QJsonObject answer =
            QJsonDocument::fromJson(replies.at(0).at(2).toString().toUtf8()).object();
        // The size is read as a double because toInt cannot hold it; whole numbers up to 2^53 are
        // exact in a double.
        QCOMPARE(qint64(answer.value("file_size").toDouble()), size);
        QCOMPARE(answer.value("file_sha256").toString(), QString(hash.result().toHex()));
        const QList<QJsonObject> seen = uploads(m_oa);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(qint64(seen.at(0).value("body_size").toDouble()),
                 head(path).size() + size + tail().size());
        QCOMPARE(header(seen.at(0), "Content-Length"),
                 QString::number(head(path).size() + size + tail().size()));
    }

    void uuidAndTime()
    {
        ChatTransferFile front;
        const QString uuid = front.strGetUuid();
        // Expects lower-case hex in groups of 8, 4, 4, 4 and 12 digits, without the braces QUuid
        // adds by default.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(uuid)
                    .hasMatch());
        QVERIFY(uuid != front.strGetUuid());
        // The time is in whole seconds. One second of slack allows the clock to tick between the
        // two readings.
        QVERIFY(qAbs(qint64(front.iGetTime()) - QDateTime::currentSecsSinceEpoch()) <= 1);
    }

private:
    TestSupport::OaServer m_oa;
    QString m_session;
    Answers m_answers;
};

QTEST_GUILESS_MAIN(TestChatTransferFile)
#include "tst_chattransferfile.moc"
