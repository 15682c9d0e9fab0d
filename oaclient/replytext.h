#pragma once

#include <QByteArray>
#include <QString>

// How answers of the OA server become the text handed to the scene.
namespace ReplyText {

// The bytes decoded as UTF-8.
QString utf8(const QByteArray &bytes);
// The bytes up to the first zero byte, decoded as UTF-8.
QString untilZero(const QByteArray &bytes);

} // namespace ReplyText
