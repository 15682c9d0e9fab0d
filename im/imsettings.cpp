/*
 * Reads each deployment value from the settings file on every call, so a changed value is seen at
 * the next call. Blank domains fall back in a chain: conference domain to XMPP domain, then to
 * server host, then to the host in the OA address.
 */
#include "im/imsettings.h"

#include "shell/fileio.h"
#include "shell/serveraddress.h"

#include <QUrl>

namespace {

QString settingOr(const char *key, const char *fallback)
{
    FileIo io;
    const QString value = io.readIniFile(QStringLiteral("IMLogin"), QString::fromLatin1(key));
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

} // namespace

namespace ImSettings {

QString serverHost()
{
    const QString host = settingOr("serverAddress", "").trimmed();
    return host.isEmpty() ? QUrl(ServerAddress::fromSettings(), QUrl::TolerantMode).host() : host;
}

QString xmppDomain()
{
    const QString domain = settingOr("xmppDomain", "").trimmed();
    // Only the derived domain is lower-cased; a configured one keeps its spelling.
    return domain.isEmpty() ? serverHost().toLower() : domain;
}

QString conferenceDomain()
{
    const QString domain = settingOr("conferenceDomain", "").trimmed();
    return domain.isEmpty() ? QStringLiteral("conference.") + xmppDomain() : domain;
}

QString systemCaFile()
{
    return QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
}

QString caFile()
{
    const QString file = settingOr("caFile", "").trimmed();
    return file.isEmpty() ? systemCaFile() : file;
}

bool allowPlainText()
{
    // Anything but "true", in whatever case, keeps TLS required, including "1" and "yes".
    return settingOr("allowPlainText", "false").trimmed().toLower() == QLatin1String("true");
}

QString registerPassword()
{
    return settingOr("registerPassword", "123456");
}

} // namespace ImSettings
