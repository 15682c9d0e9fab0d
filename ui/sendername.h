#pragma once

#include <QString>

// Who a message is from, as the chat shows it. A body names its sender itself, and anyone
// can write any name there; so the name shown is the contact list's name for the sender's
// address, and a sender the list does not know is shown by its address, with the name it
// gave itself only beside it. No network, no models.
namespace SenderName {

// The sender's name and a one-to-one chat's title: contactName when the contact list knows
// the address; else the address, followed by the claimed name (cut to one short line) when
// there is one that differs from the address.
QString display(const QString &contactName, const QString &address, const QString &claimedName);

} // namespace SenderName
