#pragma once

#include <QString>

// Deployment values of the XMPP side, from setting.ini group "IMLogin" (the network
// settings), each with a default that fits a site whose XMPP server is named as its domain.
namespace ImSettings {

// Key "serverAddress": the XMPP server's host. Default: the OA server's host.
QString serverHost();
// Key "xmppDomain": the domain of every user JID and the target of keep-alive pings.
// Default: the XMPP server's host name.
QString xmppDomain();
// Key "conferenceDomain": the domain of every group room JID. Default: "conference." and
// the XMPP domain.
QString conferenceDomain();
// Key "caFile": the CA bundle that server certificates must verify against.
// Default: the system's CA bundle, systemCaFile().
QString caFile();
QString systemCaFile();
// Key "allowPlainText": "true" lets login and registration go on with a server that offers
// no TLS. Default: TLS is required.
bool allowPlainText();
// Key "registerPassword": the password every account made by in-band registration gets.
QString registerPassword();

} // namespace ImSettings
