#include "oaclient/boundedreply.h"

#include "oaclient/httprequesthead.h"
#include "oaclient/requestpolicy.h"
#include "oaclient/streamsocket.h"

#include <QAbstractSocket>
#include <QMetaObject>
#include <QSet>

#include <cstring>

namespace {

const int kReadPiece = 64 * 1024;

// Headers the reply writes itself, or that would ask for an answer it cannot read.
bool isOwnHeader(const QByteArray &name)
{
    static const QSet<QByteArray> own{
        "host",   "content-length", "connection", "accept-encoding", "transfer-encoding",
        "expect", "keep-alive",     "te",         "upgrade"};
    return own.contains(name.toLower());
}

// The error Qt's own replies give an HTTP status that is not an answer.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        break;
    }
    return status >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
}

} // namespace

bool BoundedReply::handles(QNetworkAccessManager::Operation op, const QNetworkRequest &request)
{
    const QString scheme = request.url().scheme().toLower();
    return (op == QNetworkAccessManager::GetOperation ||
            op == QNetworkAccessManager::PostOperation) &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

BoundedReply::BoundedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                           QIODevice *outgoingData, qint64 bodyLimit, QObject *parent)
    : QNetworkReply(parent), m_verb(op == QNetworkAccessManager::PostOperation ? "POST" : "GET")
{
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // Text requests send small bodies held in memory (Qt hands a QByteArray over as a
    // buffer).
    if (outgoingData && outgoingData->isReadable())
        m_outgoing = outgoingData->readAll();
    m_answer.setBodyLimit(bodyLimit);
    // Signals wait until the caller holds the reply and has connected to it.
    QMetaObject::invokeMethod(this, &BoundedReply::start, Qt::QueuedConnection);
}

BoundedReply::~BoundedReply()
{
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

QByteArray BoundedReply::requestHead() const
{
    const QUrl address = url();
    QByteArray head = m_verb + ' ' + HttpRequestHead::target(address) +
                      " HTTP/1.1\r\nHost: " + HttpRequestHead::host(address, m_tls) + "\r\n";
    const QNetworkRequest asked = request();
    for (const QByteArray &name : asked.rawHeaderList()) {
        if (!isOwnHeader(name))
            head += name + ": " + asked.rawHeader(name) + "\r\n";
    }
    if (!asked.hasRawHeader("User-Agent"))
        head += "User-Agent: Mozilla/5.0\r\n";
    if (m_verb == "POST" || !m_outgoing.isEmpty())
        head += "Content-Length: " + QByteArray::number(m_outgoing.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

void BoundedReply::start()
{
    if (m_done)
        return;
    const QUrl address = url();
    if (!StreamSocket::acceptsUrl(address, &m_tls)) {
        failWith(ProtocolUnknownError, QStringLiteral("not an http or https address"));
        return;
    }
    m_clock = RequestClock::forText(
        this, [this](const QString &reason) { failWith(TimeoutError, reason); });
    QString error;
    m_socket = StreamSocket::create(
        m_tls, this, [this] { sendRequest(); }, &error);
    if (!m_socket) {
        failWith(UnknownNetworkError, error);
        return;
    }
    // The answer is read in pieces as it comes, so the socket never holds more than this.
    m_socket->setReadBufferSize(4 * kReadPiece);
    connect(m_socket, &QAbstractSocket::readyRead, this, &BoundedReply::onReadyRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &BoundedReply::onSocketEnded);
    connect(m_socket, &QAbstractSocket::disconnected, this, &BoundedReply::onSocketEnded);
    StreamSocket::connectTo(m_socket, address, m_tls);
}

void BoundedReply::sendRequest()
{
    m_socket->write(requestHead());
    if (!m_outgoing.isEmpty())
        m_socket->write(m_outgoing);
}

void BoundedReply::readAnswer()
{
    m_piece.resize(kReadPiece);
    while (!m_done && m_answer.state() == HttpAnswerReader::Reading) {
        const qint64 got = m_socket->read(m_piece.data(), kReadPiece);
        if (got <= 0)
            break;
        m_answer.feed(m_piece.constData(), got);
    }
}

void BoundedReply::onReadyRead()
{
    if (m_done)
        return;
    readAnswer();
    settle();
}

void BoundedReply::settle()
{
    if (m_done)
        return;
    if (m_answer.state() == HttpAnswerReader::Complete)
        succeed();
    else if (m_answer.failure() == HttpAnswerReader::Cut)
        failWith(RemoteHostClosedError,
                 QStringLiteral("connection closed before the answer was complete"));
    else if (m_answer.state() == HttpAnswerReader::Failed)
        failWith(isOverLimit() ? OperationCanceledError : ProtocolFailure,
                 isOverLimit() ? QStringLiteral("answer larger than its limit")
                               : QStringLiteral("malformed answer or head too large"));
}

void BoundedReply::onSocketEnded()
{
    if (m_done)
        return;
    onReadyRead();
    if (m_done)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    const bool closedByPeer = error == QAbstractSocket::RemoteHostClosedError ||
                              (error == QAbstractSocket::UnknownSocketError &&
                               m_socket->state() == QAbstractSocket::UnconnectedState);
    if (!closedByPeer) {
        failWith(error == QAbstractSocket::ConnectionRefusedError    ? ConnectionRefusedError
                 : error == QAbstractSocket::HostNotFoundError       ? HostNotFoundError
                 : error == QAbstractSocket::SslHandshakeFailedError ? SslHandshakeFailedError
                                                                     : UnknownNetworkError,
                 m_socket->errorString());
        return;
    }
    // Only an answer framed by the close ends with it; any other is cut short.
    m_answer.closed();
    settle();
}

void BoundedReply::succeed()
{
    const int status = m_answer.status();
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    m_body = m_answer.body();
    setHeader(QNetworkRequest::ContentLengthHeader, m_body.size());
    emit metaDataChanged();
    emit downloadProgress(m_body.size(), m_body.size());
    if (!RequestPolicy::isAnswerStatus(status)) {
        // Complete all the same: its page stays readable, as with Qt's own replies, for the
        // few callers that show it; ReplyText::body never takes it for an answer.
        if (!m_body.isEmpty())
            emit readyRead();
        failWith(errorOfStatus(status), QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    end();
    if (!m_body.isEmpty())
        emit readyRead();
    emit finished();
}

void BoundedReply::failWith(NetworkError code, const QString &text)
{
    if (m_done)
        return;
    setError(code, text);
    end();
    emit errorOccurred(code);
    emit finished();
}

void BoundedReply::end()
{
    m_done = true;
    if (m_clock)
        m_clock->stop();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
    setFinished(true);
}

void BoundedReply::abort()
{
    if (m_done)
        return;
    close();
    failWith(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 BoundedReply::bytesAvailable() const
{
    return m_body.size() - m_read + QNetworkReply::bytesAvailable();
}

qint64 BoundedReply::readData(char *data, qint64 maxSize)
{
    const qint64 left = m_body.size() - m_read;
    if (left <= 0)
        return m_done ? -1 : 0;
    const qint64 take = qMin(left, maxSize);
    std::memcpy(data, m_body.constData() + m_read, size_t(take));
    m_read += take;
    return take;
}
