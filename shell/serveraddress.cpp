/*
 * Picks the OA server address from the login settings and brings it into a form that URL paths can
 * be appended to.
 */
#include "shell/serveraddress.h"

#include "shell/fileio.h"

namespace ServerAddress {

QString inForce(const QString &dnsip, const QString &network, const QString &inner,
                const QString &outer, const QString &test)
{
    QString address = dnsip.trimmed();
    if (address.isEmpty()) {
        if (network == QLatin1String("0"))
            address = inner.trimmed();
        else if (network == QLatin1String("1"))
            address = outer.trimmed();
        else
            address = test.trimmed();
    }
    // Tested before the scheme is added, or an empty setting would come out as "http:".
    if (address.isEmpty())
        return QString();
    if (!address.contains(QLatin1String("://")))
        address.prepend(QStringLiteral("http://"));
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString fromSettings()
{
    FileIo io;
    const QString group = QStringLiteral("login");
    return inForce(io.getLoginAddress(), io.readIniFile(group, QStringLiteral("useroutnetlogin")),
                   io.readIniFile(group, QStringLiteral("oainnet")),
                   io.readIniFile(group, QStringLiteral("oaoutnet")),
                   io.readIniFile(group, QStringLiteral("oatestnet")));
}

} // namespace ServerAddress
