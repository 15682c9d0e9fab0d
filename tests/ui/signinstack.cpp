/*
 * Brings up the OA and XMPP servers, then writes their addresses into the client's settings,
 * stopping at the first failure with its reason in m_error.
 */
#include "tests/ui/signinstack.h"

#include "shell/fileio.h"

bool SignInStack::start()
{
    FileIo().initDataFolder();
    if (!oa.start()) {
        m_error = oa.errorText();
        return false;
    }
    if (!xmpp.start()) {
        m_error = xmpp.log();
        return false;
    }
    // Comes last because the XMPP port is known only after its server has started.
    writeSettings();
    return true;
}

void SignInStack::writeSettings()
{
    xmpp.writeClientSettings();
    FileIo io;
    io.writeIniFile(QStringLiteral("login"), QStringLiteral("dnsip"), oa.baseUrl());
    io.writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("serverAddress"), xmpp.host());
    io.writeIniFile(QStringLiteral("IMLogin"), QStringLiteral("serverPort"), xmpp.portText());
}
