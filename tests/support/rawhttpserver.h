#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace TestSupport {

// A hostile HTTP server on 127.0.0.1 that writes exactly the bytes it is given, for tests
// of what the client makes of answers no honest server sends. Each request path (the
// target without its query) is answered once its head has arrived, with the scripted raw
// bytes; the connection is then closed, or held open without another byte (a stall). A
// script may also be paced: its bytes one at a time (a trickle), or the whole of it again
// and again for ever (endless informational answers, a head that never ends), one step per
// interval, the connection held open meanwhile.
// Paths without a script get "HTTP/1.1 404". It runs on the test's thread.
//
//     TestSupport::RawHttpServer server;
//     QVERIFY(server.listen());
//     server.answer("/a", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
//     ... request server.url("/a") ...
//     server.requests();          // the raw heads received, oldest first
class RawHttpServer : public QObject
{
    Q_OBJECT
public:
    enum class Ending { Close, Hold };

    explicit RawHttpServer(QObject *parent = nullptr);
    ~RawHttpServer() override;

    bool listen();
    quint16 port() const;
    QString url(const QString &strPathAndQuery) const;

    void answer(const QString &strPath, const QByteArray &raw, Ending ending = Ending::Close);
    // One byte of raw every intervalMs, then the connection is held.
    void trickle(const QString &strPath, const QByteArray &raw, int intervalMs);
    // The whole of raw at once and again every intervalMs, for as long as the client stays.
    void repeat(const QString &strPath, const QByteArray &raw, int intervalMs);
    // A plain answer with the given status line, extra header lines and body.
    static QByteArray plain(const QByteArray &statusLine, const QByteArray &body,
                            const QByteArray &extraHeaders = QByteArray());

    // Request heads received, oldest first, and the values of their Cookie headers.
    QList<QByteArray> requests() const { return m_requests; }
    QList<QByteArray> cookiesOf(int request) const;
    void clear() { m_requests.clear(); }

private:
    enum class Pace { AtOnce, Trickle, Repeat };
    struct Script
    {
        QByteArray raw;
        Ending ending = Ending::Close;
        Pace pace = Pace::AtOnce;
        int intervalMs = 0;
    };
    void pace(QTcpSocket *socket, const Script &script);
    void onConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, Script> m_scripts;
    QList<QByteArray> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QTcpSocket *> m_held;
};

} // namespace TestSupport
