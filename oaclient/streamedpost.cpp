#include "oaclient/streamedpost.h"

#include "oaclient/httprequesthead.h"
#include "oaclient/requestpolicy.h"

#include <QIODevice>
#include <QSslSocket>

#include "oaclient/streamsocket.h"

namespace {

// One read from the body and one write to the socket.
const qint64 kPiece = 1024 * 1024;
// Body bytes that may wait in the socket's buffers before the next piece is read.
const qint64 kQueuedLimit = 2 * kPiece;
const int kProgressIntervalMs = 100;

} // namespace

StreamedPost::StreamedPost(const QUrl &url, const Headers &headers, QIODevice *body,
                           QObject *parent)
    : QObject(parent), m_url(url), m_headers(headers), m_body(body)
{
    // The post becomes the body's owner: the body is deleted with it and follows it to another
    // thread.
    if (m_body)
        m_body->setParent(this);
    // The answer is collected in memory and handed out whole, so it gets a cap.
    m_answer.setBodyLimit(answerLimit());
}

qint64 StreamedPost::answerLimit()
{
    return 1024 * 1024;
}

void StreamedPost::moved(qint64 bytes)
{
    if (m_clock)
        m_clock->moved(bytes);
}

StreamedPost::~StreamedPost()
{
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

QByteArray StreamedPost::requestHead() const
{
    QByteArray head = "POST " + HttpRequestHead::target(m_url) +
                      " HTTP/1.1\r\nHost: " + HttpRequestHead::host(m_url, m_tls) + "\r\n";
    // The caller's headers go out as given. No Content-Length is added here, so it has to be among
    // them.
    for (const auto &header : m_headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "Connection: close\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
    return head;
}

void StreamedPost::start()
{
    if (m_socket || m_done)
        return;
    if (!StreamSocket::acceptsUrl(m_url, &m_tls)) {
        end(QStringLiteral("not an http or https address"));
        return;
    }
    if (!m_body || !m_body->isReadable()) {
        end(QStringLiteral("no readable body"));
        return;
    }
    m_total = m_body->size();
    m_clock = RequestClock::forTransfer(this, [this](const QString &reason) { end(reason); });
    QString error;
    m_socket = StreamSocket::create(
        m_tls, this, [this] { sendHead(); }, &error);
    if (!m_socket) {
        end(error);
        return;
    }
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, [this] { fill(); });
    connect(m_socket, &QAbstractSocket::bytesWritten, this, &StreamedPost::onBytesWritten);
    connect(m_socket, &QAbstractSocket::readyRead, this, &StreamedPost::onReadyRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &StreamedPost::onSocketError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &StreamedPost::onSocketError);
    StreamSocket::connectTo(m_socket, m_url, m_tls);
}

void StreamedPost::sendHead()
{
    const QByteArray head = requestHead();
    // Set before anything is written: a nonzero value opens fill(), and reportProgress() subtracts
    // it from the bytes written.
    m_headSize = head.size();
    m_sinceReport.start();
    m_socket->write(head);
    fill();
}

qint64 StreamedPost::queued() const
{
    qint64 waiting = m_socket->bytesToWrite();
    // Bytes that are already encrypted have left bytesToWrite() but still occupy memory. The cast
    // relies on the socket being a QSslSocket whenever m_tls is set.
    if (m_tls)
        waiting += static_cast<QSslSocket *>(m_socket)->encryptedBytesToWrite();
    return waiting;
}

void StreamedPost::fill()
{
    // The handshake's own writes are reported too; nothing goes out before the head.
    if (m_headSize == 0)
        return;
    // The limit is tested before each read, so the queue can exceed it by up to one piece. For a
    // body of 2.5 MiB, two pieces of 1 MiB are queued at once if nothing has left the socket yet,
    // and the remaining 0.5 MiB follows when the queue drops below 2 MiB.
    while (!m_done && m_queuedBody < m_total && queued() < kQueuedLimit) {
        const qint64 want = qMin(kPiece, m_total - m_queuedBody);
        m_piece.resize(int(want));
        const qint64 got = m_body->read(m_piece.data(), want);
        // The length is already announced: a body that ends early or fails cannot be
        // completed with other bytes.
        if (got <= 0) {
            end(QStringLiteral("the body could not be read to its announced length"));
            return;
        }
        m_socket->write(m_piece.constData(), got);
        // Counts what was really read, so a short read just leads to another round.
        m_queuedBody += got;
    }
}

void StreamedPost::onBytesWritten(qint64 bytes)
{
    moved(bytes);
    m_written += bytes;
    reportProgress();
    fill();
}

void StreamedPost::reportProgress()
{
    // m_written includes the head. With a head of 300 bytes, 200 written gives 0 and 1300 written
    // gives 1000.
    const qint64 sent = qBound<qint64>(0, m_written - m_headSize, m_total);
    if (sent == m_reported)
        return;
    // The report of the full length is exempt from the interval, so it is not held back.
    if (sent < m_total && m_sinceReport.elapsed() < kProgressIntervalMs)
        return;
    m_reported = sent;
    m_sinceReport.restart();
    emit uploadProgress(sent, m_total);
}

void StreamedPost::onReadyRead()
{
    if (m_done)
        return;
    const QByteArray bytes = m_socket->readAll();
    moved(bytes.size());
    const HttpAnswerReader::State state = m_answer.feed(bytes);
    if (state == HttpAnswerReader::Complete)
        end(QString());
    else if (state == HttpAnswerReader::Failed)
        end(QStringLiteral("malformed answer"));
}

void StreamedPost::onSocketError()
{
    if (m_done)
        return;
    // An answer may have arrived just before the connection went away. Only an orderly
    // close by the peer ends an answer framed by the close; a reset does not.
    HttpAnswerReader::State state = m_answer.feed(m_socket->readAll());
    if (state == HttpAnswerReader::Failed) {
        end(QStringLiteral("malformed answer"));
        return;
    }
    const QAbstractSocket::SocketError error = m_socket->error();
    const bool closedByPeer = error == QAbstractSocket::RemoteHostClosedError ||
                              (error == QAbstractSocket::UnknownSocketError &&
                               m_socket->state() == QAbstractSocket::UnconnectedState);
    // closed() is asked only after an orderly close. After a reset the state stays Reading, and
    // the post ends below with the socket's error text.
    if (state == HttpAnswerReader::Reading && closedByPeer) {
        state = m_answer.closed();
        if (state == HttpAnswerReader::Failed) {
            end(QStringLiteral("connection closed before the answer was complete"));
            return;
        }
    }
    if (state == HttpAnswerReader::Complete)
        end(QString());
    else
        end(m_socket->errorString());
}

void StreamedPost::end(const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    if (m_clock)
        m_clock->stop();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
    if (m_body)
        m_body->close();
    if (error.isEmpty())
        emit finished(m_answer.status(), m_answer.body(), QString());
    else
        emit finished(0, QByteArray(), error);
}
