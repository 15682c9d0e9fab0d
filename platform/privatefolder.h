#pragma once

#include <QString>

namespace Platform {
namespace PrivateFolder {

// Makes sure the path is a folder of this user that nobody else can enter (mode 0700):
// created when missing; refused when it is a link, belongs to someone else or is open to
// others. False, with the reason in *error, when it is not such a folder.
bool ensure(const QString &strPath, QString *error);

// Whether the path is missing, or a plain file (not a link) of this user.
bool isOwnFileOrMissing(const QString &strPath);

} // namespace PrivateFolder
} // namespace Platform
