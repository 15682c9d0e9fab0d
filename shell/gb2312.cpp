/*
 * Converts text to and from GB2312 bytes through one codec, looked up on first use and kept.
 */
#include "shell/gb2312.h"

#include <QTextCodec>

namespace Gb2312 {

QTextCodec *codec()
{
    static QTextCodec *const gb2312 = QTextCodec::codecForName("GB2312");
    return gb2312;
}

QByteArray fromUnicode(const QString &text)
{
    return codec()->fromUnicode(text);
}

QString toUnicode(const QByteArray &bytes)
{
    return codec()->toUnicode(bytes);
}

} // namespace Gb2312
