#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The system fixes GB2312 bytes in a few places (the log file text, the shared-memory
// register, strings handed to the Internet Explorer host). The locale codec stays the
// system's so that file names keep working; those places use this codec explicitly.
namespace Gb2312 {

QTextCodec *codec();
QByteArray fromUnicode(const QString &text);
QString toUnicode(const QByteArray &bytes);

} // namespace Gb2312
