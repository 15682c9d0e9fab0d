#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QAbstractSocket;
class QObject;
class QTimer;

// What our own streamed requests share before the first byte of the request goes out: the
// address check, the socket (TLS with the default verification for https) and the timer
// that ends a transfer on which no byte moved for TransferStall::timeoutMs().
namespace StreamSocket {

// Whether url is an http or https address with a host; *tls tells which.
bool acceptsUrl(const QUrl &url, bool *tls);

// A started single-shot timer owned by owner that calls onStall with its interval.
QTimer *stallTimer(QObject *owner, const std::function<void(int ms)> &onStall);

// A socket owned by owner for url; onReady runs once the request may be written (connected,
// or encrypted for https). nullptr with *error set when TLS is needed and not available.
// The caller wires its signals, then calls connectTo: a refused connection may be reported
// at once.
QAbstractSocket *create(bool tls, QObject *owner, const std::function<void()> &onReady,
                        QString *error);
void connectTo(QAbstractSocket *socket, const QUrl &url, bool tls);

} // namespace StreamSocket
