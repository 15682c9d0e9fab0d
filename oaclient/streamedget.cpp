#include "oaclient/streamedget.h"

#include "oaclient/httprequesthead.h"
#include "oaclient/requestpolicy.h"
#include "oaclient/streamsocket.h"

#include <QAbstractSocket>

namespace {

const int kReadPiece = 256 * 1024;
const int kProgressIntervalMs = 100;

} // namespace

StreamedGet::StreamedGet(const QUrl &url, const HttpAnswerReader::BodySink &sink, QObject *parent)
    : QObject(parent), m_url(url)
{
    m_answer.setBodySink(sink);
    std::lock_guard<std::mutex> handOver(m_handOver);
}

StreamedGet::~StreamedGet()
{
    if (m_socket) {
        // Disconnected first, because abort() can emit signals that would call into an object
        // being destroyed.
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

QByteArray StreamedGet::requestHead() const
{
    return "GET " + HttpRequestHead::target(m_url) +
           " HTTP/1.1\r\nHost: " + HttpRequestHead::host(m_url, m_tls) +
           "\r\nAccept: */*\r\nConnection: close\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
}

void StreamedGet::start()
{
    {
        std::lock_guard<std::mutex> handOver(m_handOver);
    }
    if (m_socket || m_done)
        return;
    if (!StreamSocket::acceptsUrl(m_url, &m_tls)) {
        end(QStringLiteral("not an http or https address"));
        return;
    }
    m_clock = RequestClock::forTransfer(this, [this](const QString &reason) { end(reason); });
    QString error;
    m_socket = StreamSocket::create(
        m_tls, this, [this] { sendHead(); }, &error);
    if (!m_socket) {
        end(error);
        return;
    }
    // The body goes to the sink as it is read, so the socket never holds more than this.
    m_socket->setReadBufferSize(4 * kReadPiece);
    connect(m_socket, &QAbstractSocket::readyRead, this, &StreamedGet::onReadyRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &StreamedGet::onSocketError);
    connect(m_socket, &QAbstractSocket::disconnected, this, &StreamedGet::onSocketError);
    StreamSocket::connectTo(m_socket, m_url, m_tls);
}

void StreamedGet::cancel()
{
    m_done = true;
    if (m_clock)
        m_clock->stop();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

void StreamedGet::sendHead()
{
    m_sinceReport.start();
    m_socket->write(requestHead());
}

void StreamedGet::onReadyRead()
{
    if (m_done)
        return;
    m_buffer.resize(kReadPiece);
    HttpAnswerReader::State state = m_answer.state();
    while (state == HttpAnswerReader::Reading) {
        const qint64 got = m_socket->read(m_buffer.data(), kReadPiece);
        if (got <= 0)
            break;
        m_clock->moved(got);
        state = m_answer.feed(m_buffer.constData(), got);
    }
    if (state == HttpAnswerReader::Complete)
        end(QString());
    else if (state == HttpAnswerReader::Failed)
        end(QStringLiteral("malformed, oversized or unstorable answer"));
    else
        reportProgress(false);
}

void StreamedGet::onSocketError()
{
    if (m_done)
        return;
    // Unread bytes may still wait in the socket when the close is reported. They are taken first,
    // and they may complete the answer and end the get.
    onReadyRead();
    if (m_done)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // UnknownSocketError is also what error() returns when none was recorded, so with an
    // unconnected socket it counts as a plain close.
    const bool closedByPeer = error == QAbstractSocket::RemoteHostClosedError ||
                              (error == QAbstractSocket::UnknownSocketError &&
                               m_socket->state() == QAbstractSocket::UnconnectedState);
    if (closedByPeer && m_answer.closed() == HttpAnswerReader::Complete) {
        end(QString());
        return;
    }
    end(closedByPeer ? QStringLiteral("connection closed before the answer was complete")
                     : m_socket->errorString());
}

void StreamedGet::reportProgress(bool force)
{
    const qint64 received = m_answer.bodySize();
    // m_reported starts at -1, so an empty body still gets a report of 0.
    if (received == m_reported)
        return;
    // With pieces arriving 30 ms apart, every fourth one is reported, at 120 ms.
    if (!force && m_sinceReport.isValid() && m_sinceReport.elapsed() < kProgressIntervalMs)
        return;
    m_reported = received;
    m_sinceReport.restart();
    emit downloadProgress(received, m_answer.contentLength());
}

void StreamedGet::end(const QString &error)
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
    if (error.isEmpty()) {
        reportProgress(true);
        emit finished(m_answer.status(), m_answer.bodySize(), QString());
    } else {
        emit finished(0, 0, error);
    }
}
