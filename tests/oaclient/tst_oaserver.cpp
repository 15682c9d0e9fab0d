/*
 * Starts one OA test server, signs in once, and checks over real HTTP how it answers form uploads,
 * malformed forms, an upload that breaks off, and downloads. Data functions supply rows, and the
 * matching test turns each row into a request for send(), which waits for the reply and returns
 * plain values. The server, network manager and session string are shared, so initTestCase() must
 * succeed first. The broken-off upload writes to a raw socket instead, because it has to send less
 * than it announces.
 */
#include "oaclient/multipartform.h"
#include "oaclient/sessioncookie.h"
#include "tests/support/oaserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// The OA test server's own answers that the client's tests and the local stack rely on.
class TestOaServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uploadAnswers_data();
    void uploadAnswers();
    void brokenForms_data();
    void brokenForms();
    void uploadEndingEarlyLeavesNoFile();
    void downloads_data();
    void downloads();

private:
    // Copied out of the reply, so it stays valid after send() deletes that object.
    struct Answer
    {
        int status = 0;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body;
    };
    Answer send(QNetworkRequest request, const QByteArray *body);

    TestSupport::OaServer m_oa;
    QNetworkAccessManager m_manager;
    QString m_session;
};

namespace {

// Builds just the first 29 bytes of a PNG: 8 of signature, 4 of chunk length, 4 of chunk type and
// 13 of IHDR data. That is enough to read the dimensions, but not to decode an image.
QByteArray png(quint32 width, quint32 height)
{
    // The length of 16 is explicit because the literal contains zero bytes, where a plain C string
    // conversion would stop.
    QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    char size[8];
    qToBigEndian(width, size);
    qToBigEndian(height, size + 4);
    return bytes + QByteArray(size, 8) + QByteArray("\x08\x02\0\0\0", 5);
}

// A mono 16-bit PCM WAV header followed by the given number of data bytes at 44.1 kHz.
QByteArray wav(int dataBytes)
{
    QByteArray bytes;
    auto le32 = [&bytes](quint32 value) {
        char b[4];
        qToLittleEndian(value, b);
        bytes.append(b, 4);
    };
    auto le16 = [&bytes](quint16 value) {
        char b[2];
        qToLittleEndian(value, b);
        bytes.append(b, 2);
    };
    bytes += "RIFF";
    le32(36 + dataBytes);
    bytes += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(1);
    le32(44100);
    // Bytes per second: 44100 samples of 2 bytes on one channel. The voice row sizes its data by
    // this 88200.
    le32(88200);
    le16(2);
    le16(16);
    bytes += "data";
    le32(dataBytes);
    return bytes + QByteArray(dataBytes, '\0');
}

// Puts the content in the middle of three parts, so a reader must find where the file ends rather
// than take the rest of the body. The boundary is fixed, so the request's Content-Type has to name
// XyZ too.
QByteArray filePart(const QByteArray &filename, const QByteArray &content)
{
    return "--XyZ\r\nContent-Disposition: form-data; name=\"DEST_UID\"\r\n\r\n1\r\n"
           "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
           filename + "\"\r\nContent-Type: multipart/form-data\r\n\r\n" + content +
           "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"upload\"\r\n\r\n1\r\n--XyZ--\r\n";
}

} // namespace

void TestOaServer::initTestCase()
{
    QVERIFY2(m_oa.start(), qPrintable(m_oa.errorText()));
    m_session = m_oa.signIn();
    QVERIFY(!m_session.isEmpty());
}

TestOaServer::Answer TestOaServer::send(QNetworkRequest request, const QByteArray *body)
{
    QNetworkReply *reply = body ? m_manager.post(request, *body) : m_manager.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // QSignalSpy::wait() notices only new emissions, so it is skipped when the reply has already
    // finished. After a timeout the fields are filled from whatever has arrived by then.
    if (finished.isEmpty())
        finished.wait(30000);
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.body = reply->readAll();
    delete reply;
    return answer;
}

void TestOaServer::uploadAnswers_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("filename");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kindKey");
    QTest::addColumn<int>("kindValue");

    QTest::newRow("picture") << "" << QByteArray("C:\\Users\\a\\shot.png") << png(640, 480)
                             << "shot.png"
                             << "file_height" << 480;
    // 176401 data bytes at 88200 a second are just over 2 seconds; the expected 3 means that a
    // started second counts in full.
    QTest::newRow("voice") << "" << QByteArray("/home/a/Cache/voice/2024-05/memo.wav")
                           << wav(88200 * 2 + 1) << "memo.wav"
                           << "voice_time" << 3;
    QTest::newRow("document") << "" << QByteArray("D:/docs/report.pdf") << QByteArray("%PDF")
                              << "report.pdf"
                              << "" << 0;
    QTest::newRow("empty file") << "" << QByteArray("empty.txt") << QByteArray() << "empty.txt"
                                << "" << 0;
    // The query decides the kind here, not the content: the height key must be present, with 0
    // because these bytes hold no picture header.
    QTest::newRow("kind from query")
        << "?type=img" << QByteArray("blob.bin") << QByteArray("not a picture") << "blob.bin"
        << "file_height" << 0;
    QTest::newRow("folder parts") << "" << QByteArray("sub/../..\\evil.txt") << QByteArray("x")
                                  << "evil.txt"
                                  << "" << 0;
    QTest::newRow("dot dot") << "" << QByteArray("a/..") << QByteArray("x") << "upload.bin"
                             << "" << 0;
    QTest::newRow("chinese name") << "" << QString("C:\\文档\\周报.docx").toUtf8()
                                  << QByteArray("x") << QStringLiteral("周报.docx") << "" << 0;
    // The server reads bodies in 256 KiB pieces: put the end of the file part across a seam.
    const int headLength = filePart("seam.bin", "\x01").indexOf('\x01');
    // The content is sized to end 1, 3 or 8 bytes before offset 262144 of the body. The seam then
    // falls after the CR that opens the next delimiter, after that delimiter's first dash, or
    // after the whole delimiter and one more CR. The head is measured with the same file name,
    // since another length would shift it.
    for (int before : {1, 3, 8}) {
        const QByteArray content(256 * 1024 - headLength - before, 'q');
        QTest::addRow("file part ends %d bytes before a seam", before)
            << "" << QByteArray("seam.bin") << content << "seam.bin"
            << "" << 0;
    }
    // These near misses of the delimiter must come back as content, including the unfinished one
    // that the real delimiter directly follows.
    QTest::newRow("boundary-like content")
        << "" << QByteArray("b.txt") << QByteArray("\r\n--Xy\r\n--XyY\r\n-XyZ\r\n--Xy") << "b.txt"
        << "" << 0;
}

void TestOaServer::uploadAnswers()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, filename);
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, kindKey);
    QFETCH(int, kindValue);

    QNetworkRequest request(QUrl(m_oa.url("/oa/file/upload" + query)));
    SessionCookie::apply(request, m_session);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=XyZ");
    const QByteArray body = filePart(filename, content);
    const Answer answer = send(request, &body);
    QCOMPARE(answer.status, 200);
    const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    QCOMPARE(object.value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(object.value("file_name").toString(), name);
    QCOMPARE(object.value("file_size").toInt(), content.size());
    QCOMPARE(
        object.value("file_sha256").toString(),
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    // Both keys are checked for each row, so a key of the wrong kind fails too; an empty kindKey
    // means neither may appear.
    for (const char *key : {"file_height", "voice_time"}) {
        QCOMPARE(object.contains(key), kindKey == QLatin1String(key));
    }
    if (!kindKey.isEmpty())
        QCOMPARE(object.value(kindKey).toInt(), kindValue);

    const QUrl url(object.value("file_url").toString());
    QCOMPARE(url.port(), int(m_oa.port()));
    const Answer download = send(QNetworkRequest(url), nullptr);
    QCOMPARE(download.status, 200);
    QCOMPARE(download.body, content);
}

void TestOaServer::brokenForms_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answerStatus");
    QTest::newRow("no boundary") << QByteArray("application/octet-stream") << filePart("a", "x")
                                 << 400 << "error";
    // The first field takes 61 bytes, so 120 bytes end in the file part's Content-Disposition
    // line, and neither content nor a closing boundary arrives.
    QTest::newRow("cut inside the file") << QByteArray("multipart/form-data; boundary=XyZ")
                                         << filePart("a", "xyz").left(120) << 400 << "error";
    // The client's form is built with its own boundary, which is swapped to fit the header. HTTP
    // still answers 200 here; the refusal shows only in the JSON status.
    QTest::newRow("no file part") << QByteArray("multipart/form-data; boundary=XyZ")
                                  << MultipartForm::bodyWithoutFile().replace(
                                         MultipartForm::boundary(), "XyZ")
                                  << 200 << "error";
}

void TestOaServer::brokenForms()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, answerStatus);
    QNetworkRequest request(QUrl(m_oa.url("/oa/file/upload")));
    SessionCookie::apply(request, m_session);
    request.setRawHeader("Content-Type", contentType);
    const Answer answer = send(request, &body);
    QCOMPARE(answer.status, status);
    QCOMPARE(QJsonDocument::fromJson(answer.body).object().value("status").toString(),
             answerStatus);
}

void TestOaServer::uploadEndingEarlyLeavesNoFile()
{
    const QByteArray form = filePart("cut.bin", QByteArray(100000, 'c'));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_oa.port());
    QVERIFY(socket.waitForConnected(10000));
    m_oa.clearRequests();
    // Content-Length announces the whole form, over 100000 bytes, but only 50000 are written, so
    // the connection closes in the middle of the file's content.
    socket.write("POST /oa/file/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: JSESSIONID1=" +
                 m_session.toLatin1() +
                 "\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
                 QByteArray::number(form.size()) + "\r\n\r\n" + form.left(50000));
    QVERIFY(socket.waitForBytesWritten(10000));
    socket.disconnectFromHost();
    // The server has either logged the request or left a file behind.
    const auto leftFiles = [this]() {
        QStringList found;
        QDirIterator files(m_oa.dataDir() + "/files", {"cut.bin"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            found << files.next();
        return found;
    };
    // Checking for files at once could pass before the server had handled the data, so this waits
    // for either outcome first.
    QTRY_VERIFY_WITH_TIMEOUT(m_oa.requests().size() == 1 || !leftFiles().isEmpty(), 10000);
    QCOMPARE(leftFiles(), QStringList());
}

void TestOaServer::downloads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<int>("size");
    QTest::newRow("pattern") << "/test/blob/2097153/a.bin" << 200 << false << 2097153;
    // The status is still 200, so only the network error reveals the incomplete download. A size
    // of -1 skips the body checks.
    QTest::newRow("cut short") << "/test/blob/2097153/a.bin?cut=1000" << 200 << true << -1;
    QTest::newRow("error status") << "/test/blob/10/a.bin?status=503" << 503 << true << -1;
    QTest::newRow("unknown token")
        << "/download/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA/a.bin" << 404 << true << -1;
    QTest::newRow("token with folder parts")
        << "/download/..%2F..%2Fusers.json/a" << 404 << true << -1;
}

void TestOaServer::downloads()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, broken);
    QFETCH(int, size);
    const Answer answer = send(QNetworkRequest(QUrl(m_oa.url(path))), nullptr);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.error != QNetworkReply::NoError, broken);
    if (size >= 0) {
        QCOMPARE(answer.body.size(), size);
        // Byte i must be i modulo 251. Sampling at steps of 4099 is quick yet moves through the
        // pattern: index 4099 holds 83, index 8198 holds 166.
        for (int i = 0; i < answer.body.size(); i += 4099)
            QCOMPARE(quint8(answer.body.at(i)), quint8(i % 251));
    }
}

QTEST_MAIN(TestOaServer)
#include "tst_oaserver.moc"
