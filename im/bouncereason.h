#pragma once

#include <QString>

// What the user reads when the server returns a message they sent: the XMPP error
// condition of the returned stanza (RFC 6120, "recipient-unavailable", ...) in plain words.
namespace BounceReason {

// group: the message went to a room (the conditions mean something else there).
QString text(const QString &condition, bool group);

} // namespace BounceReason
