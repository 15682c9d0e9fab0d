#pragma once

#include <QString>

// Plain words for why the conference service would not let the user into a room, from the
// error condition of the refused join (a gloox::StanzaError value).
namespace RoomRefusal {

QString reasonOf(int stanzaError);

} // namespace RoomRefusal
