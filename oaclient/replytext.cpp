/*
 * Decodes answer bytes as UTF-8 and lets a reply's body through only when the reply counts as a
 * good answer.
 */
#include "oaclient/replytext.h"

#include "oaclient/oanetworkmanager.h"
#include "oaclient/requestpolicy.h"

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
    // Read first, so the reply is drained even when its bytes are then discarded.
    const QByteArray bytes = reply->readAll();
    if (reply->error() != QNetworkReply::NoError || OaNetworkManager::isOverLimit(reply))
        return QByteArray();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without a status attribute is judged by its error alone.
    if (status.isValid() && !RequestPolicy::isAnswerStatus(status.toInt()))
        return QByteArray();
    return bytes;
}

} // namespace ReplyText
