#include "oaclient/replytext.h"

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

} // namespace ReplyText
