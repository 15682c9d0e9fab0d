#pragma once

#include <QString>

// Deployment values of the XMPP side. Each has a built-in default (set at configure
// time to match the local stack) that setting.ini group "IMLogin" can override.
namespace ImSettings {

// Key "xmppDomain": the domain of every user JID and the target of keep-alive pings.
QString xmppDomain();
// Key "conferenceDomain": the domain of every group room JID.
QString conferenceDomain();
// Key "caFile": the CA bundle that server certificates must verify against.
// Default: the system's CA bundle.
QString caFile();
// Key "allowPlainText": "true" lets login and registration go on with a server that offers
// no TLS. Default: TLS is required.
bool allowPlainText();
// Key "registerPassword": the password every account made by in-band registration gets.
QString registerPassword();

} // namespace ImSettings
