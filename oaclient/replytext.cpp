/*
 * Takes a reply's body and decodes bytes as UTF-8 text.
 */
#include "oaclient/replytext.h"

#include "oaclient/oanetworkmanager.h"

#include <QNetworkReply>

namespace ReplyText {

QString utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QString untilZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

QByteArray body(QNetworkReply *reply)
{
    // Reading drains the reply, so a second call for the same reply would find nothing left.
    const QByteArray bytes = reply->readAll();
    return OaNetworkManager::isOverLimit(reply) ? QByteArray() : bytes;
}

} // namespace ReplyText
