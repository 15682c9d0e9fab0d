#pragma once

#include <QString>

// Deployment values of the XMPP side. Each has a built-in default (set at configure
// time to match the local stack) that setting.ini group "IMLogin" can override.
namespace ImSettings {

// Key "xmppDomain": the domain of every user JID and the target of keep-alive pings.
QString xmppDomain();
// Key "conferenceDomain": the domain of every group room JID.
QString conferenceDomain();

} // namespace ImSettings
