/*
 * Plays scripted bytes to HTTP clients on a loopback port. Scripts are kept by path; onReadyRead()
 * gathers a connection's bytes in m_pending until the head is complete, records it and looks the
 * script up then, so a script must be in place before its request arrives. It is written in one go
 * or handed to pace(). The work is driven by signals, so the test has to keep its event loop
 * turning.
 */
#include "tests/support/rawhttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace TestSupport {

RawHttpServer::RawHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &RawHttpServer::onConnection);
}

RawHttpServer::~RawHttpServer()
{
    for (QTcpSocket *socket : qAsConst(m_held))
        socket->abort();
}

bool RawHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 RawHttpServer::port() const
{
    return m_server.serverPort();
}

QString RawHttpServer::url(const QString &strPathAndQuery) const
{
    // The port goes in first, so a percent escape in the path, as in /a%20b, is not taken for a
    // place marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(strPathAndQuery);
}

void RawHttpServer::answer(const QString &strPath, const QByteArray &raw, Ending ending)
{
    m_scripts.insert(strPath, Script{raw, ending});
}

void RawHttpServer::trickle(const QString &strPath, const QByteArray &raw, int intervalMs)
{
    // Held, because the timer sends the rest after onReadyRead() has returned; a close there would
    // cut it off.
    m_scripts.insert(strPath, Script{raw, Ending::Hold, Pace::Trickle, intervalMs});
}

void RawHttpServer::repeat(const QString &strPath, const QByteArray &raw, int intervalMs)
{
    m_scripts.insert(strPath, Script{raw, Ending::Hold, Pace::Repeat, intervalMs});
}

void RawHttpServer::pace(QTcpSocket *socket, const Script &script)
{
    // The timer belongs to the socket, so it ends with the connection.
    auto *timer = new QTimer(socket);
    // Shared, since connect() copies the lambda: the direct first call and the timer's calls must
    // use one count. For raw "hi", h goes at once, i after one interval, and the next tick stops
    // the timer.
    auto sent = std::make_shared<int>(0);
    const auto step = [socket, timer, sent, script]() {
        if (script.pace == Pace::Repeat) {
            socket->write(script.raw);
            return;
        }
        if (*sent >= script.raw.size()) {
            timer->stop();
            return;
        }
        socket->write(script.raw.constData() + *sent, 1);
        ++*sent;
    };
    connect(timer, &QTimer::timeout, socket, step);
    step();
    timer->start(script.intervalMs);
}

QByteArray RawHttpServer::plain(const QByteArray &statusLine, const QByteArray &body,
                                const QByteArray &extraHeaders)
{
    return statusLine + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
           extraHeaders + "Connection: close\r\n\r\n" + body;
}

QList<QByteArray> RawHttpServer::cookiesOf(int request) const
{
    QList<QByteArray> values;
    for (const QByteArray &line : m_requests.value(request).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("cookie:"))
            values << trimmed.mid(7).trimmed();
    }
    return values;
}

void RawHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_pending.remove(socket);
            m_held.removeAll(socket);
            // This runs inside the socket's own signal, so the socket must not be deleted
            // directly.
            socket->deleteLater();
        });
    }
}

void RawHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    if (buffer.isNull())
        buffer = "";
    // One answer per connection: this mark replaces the gathered bytes, and whatever comes later
    // is read and dropped.
    if (buffer == "answered") {
        socket->readAll();
        return;
    }
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end + 4);
    buffer = "answered";
    m_requests << head;
    // From "GET /a?x=1 HTTP/1.1" the target is /a?x=1 and the path /a. A line without a second
    // word gives an empty path.
    const QByteArray target = head.left(head.indexOf('\r')).split(' ').value(1);
    const QString path = QString::fromLatin1(
        target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    const auto script = m_scripts.constFind(path);
    if (script == m_scripts.constEnd()) {
        socket->write(plain("HTTP/1.1 404 Not Found", "no script"));
        socket->disconnectFromHost();
        return;
    }
    if (script->pace == Pace::AtOnce)
        socket->write(script->raw);
    else
        pace(socket, *script);
    if (script->ending == Ending::Hold)
        m_held << socket;
    else
        socket->disconnectFromHost();
}

} // namespace TestSupport
