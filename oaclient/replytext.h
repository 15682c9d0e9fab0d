#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

// How answers of the OA server become the text handed to the scene.
namespace ReplyText {

// The bytes decoded as UTF-8.
QString utf8(const QByteArray &bytes);
// The bytes up to the first zero byte, decoded as UTF-8.
QString untilZero(const QByteArray &bytes);

// The whole body of a finished reply that is an answer: complete, without error and with a
// 2xx status when it has one. Nothing for any other (cut, timed out, an HTTP error, over
// the limit of OaNetworkManager).
QByteArray body(QNetworkReply *reply);

} // namespace ReplyText
