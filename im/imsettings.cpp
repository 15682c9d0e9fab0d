/*
 * Looks each deployment value up in the settings file and falls back to a built-in default.
 */
#include "im/imsettings.h"

#include "shell/fileio.h"

namespace {

QString settingOr(const char *key, const char *fallback)
{
    FileIo io;
    const QString value = io.readIniFile(QStringLiteral("IMLogin"), QString::fromLatin1(key));
    // An empty value counts as missing, so a blank entry cannot clear a default.
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

} // namespace

namespace ImSettings {

QString xmppDomain()
{
    return settingOr("xmppDomain", LUMORA_XMPP_DOMAIN);
}

QString conferenceDomain()
{
    return settingOr("conferenceDomain", LUMORA_CONFERENCE_DOMAIN);
}

QString caFile()
{
    return settingOr("caFile", "/etc/ssl/certs/ca-certificates.crt");
}

bool allowPlainText()
{
    // Case and outer spaces are ignored, so " TRUE " counts; "1" does not.
    return settingOr("allowPlainText", "false").trimmed().toLower() == QLatin1String("true");
}

QString registerPassword()
{
    return settingOr("registerPassword", "123456");
}

} // namespace ImSettings
