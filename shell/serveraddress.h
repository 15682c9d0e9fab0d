#pragma once

#include <QString>

// The OA server address the client talks to, as the sign-in road builds its URLs from it.
namespace ServerAddress {

// The address in force: dnsip when set, else the address of the chosen network ("0" inner,
// "1" outer, anything else test). A bare host gets "http://"; trailing slashes go. Empty
// when nothing is configured.
QString inForce(const QString &dnsip, const QString &network, const QString &inner,
                const QString &outer, const QString &test);

// The address in force from group login of the user's setting.ini.
QString fromSettings();

} // namespace ServerAddress
