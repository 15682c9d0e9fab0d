/*
 * Keeps version strings by name in an INI file, opening it anew for each access.
 */
#include "platform/versionmark.h"

#include <QSettings>
#include <QStandardPaths>

namespace Platform {
namespace VersionMark {

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kvt/version.ini");
}

bool store(const QString &name, const QString &version)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setValue(name, version);
    // Writes the file now, so that status() covers the write and not just the change in memory.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString stored(const QString &name)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    // A missing file or name gives an empty string.
    return settings.value(name).toString();
}

} // namespace VersionMark
} // namespace Platform
