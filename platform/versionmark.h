#pragma once

#include <QString>

// The installed-version mark. On Linux a settings file under the user's configuration
// folder, $XDG_CONFIG_HOME/kvt/version.ini, holding one value per name.
namespace Platform {
namespace VersionMark {

QString filePath();
bool store(const QString &name, const QString &version);
QString stored(const QString &name);

} // namespace VersionMark
} // namespace Platform
