#pragma once

#include <QString>

#include <string>

// Text across the gloox boundary: std::string there, QString here, UTF-8 both ways.
namespace Utf8 {

inline std::string toStd(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

inline QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace Utf8
