#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QAbstractSocket;
class QObject;

// What our own requests share before the first byte of the request goes out: the address
// check and the socket (TLS with the default verification for https).
namespace StreamSocket {

// Whether url is an http or https address with a host; *tls tells which.
bool acceptsUrl(const QUrl &url, bool *tls);

// A socket owned by owner for url; onReady runs once the request may be written (connected,
// or encrypted for https). nullptr with *error set when TLS is needed and not available.
// The caller wires its signals, then calls connectTo: a refused connection may be reported
// at once.
QAbstractSocket *create(bool tls, QObject *owner, const std::function<void()> &onReady,
                        QString *error);
void connectTo(QAbstractSocket *socket, const QUrl &url, bool tls);

} // namespace StreamSocket
