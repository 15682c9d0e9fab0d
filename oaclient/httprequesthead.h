#pragma once

#include <QByteArray>
#include <QUrl>

// The parts of an HTTP/1.1 request line and Host header that our own streamed requests
// build from their address: the origin-form target ("/path?query", percent-encoded as the
// address has it) and the Host value (IPv6 in brackets, the port only when not the default).
namespace HttpRequestHead {
QByteArray target(const QUrl &url);
QByteArray host(const QUrl &url, bool tls);
} // namespace HttpRequestHead
