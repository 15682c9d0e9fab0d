#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

// Writes the bytes as the whole file, making its folder first; false when it could not be
// written in full.
bool writeFile(const QString &path, const QByteArray &content);

// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace TestSupport
