#include "oaclient/streamsocket.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace StreamSocket {

bool acceptsUrl(const QUrl &url, bool *tls)
{
    const QString scheme = url.scheme().toLower();
    *tls = scheme == QLatin1String("https");
    return url.isValid() && !url.host().isEmpty() && (*tls || scheme == QLatin1String("http"));
}

QAbstractSocket *create(bool tls, QObject *owner, const std::function<void()> &onReady,
                        QString *error)
{
    if (!tls) {
        auto *socket = new QTcpSocket(owner);
        QObject::connect(socket, &QAbstractSocket::connected, owner, onReady);
        return socket;
    }
    if (!QSslSocket::supportsSsl()) {
        *error = QStringLiteral("TLS is not available");
        return nullptr;
    }
    // Default configuration: the peer's certificate chain and name are verified, and any
    // error ends the connection.
    auto *socket = new QSslSocket(owner);
    QObject::connect(socket, &QSslSocket::encrypted, owner, onReady);
    return socket;
}

void connectTo(QAbstractSocket *socket, const QUrl &url, bool tls)
{
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (tls)
        static_cast<QSslSocket *>(socket)->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
}

} // namespace StreamSocket
