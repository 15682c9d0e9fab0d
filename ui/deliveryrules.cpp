#include "ui/deliveryrules.h"

namespace DeliveryRules {

bool allows(ChatRow::State from, ChatRow::State to)
{
    if (from == to)
        return true;
    // Incoming messages have no delivery; nothing makes an outgoing one incoming.
    if (from == ChatRow::Received || to == ChatRow::Received)
        return false;
    switch (from) {
    case ChatRow::Sending:
        // Waiting for the server: any answer moves it on; it is confirmed only after an
        // acknowledgement.
        return to != ChatRow::Unconfirmed;
    case ChatRow::Sent:
        // The server has it; sending again starts from a failure or a missing receipt only.
        return to != ChatRow::Sending;
    case ChatRow::Failed:
        // Only proof that it arrived undoes a failure, or the user sending it again; a late
        // acknowledgement of the copy that failed does not.
        return to == ChatRow::Delivered || to == ChatRow::PostedToRoom || to == ChatRow::Sending;
    case ChatRow::Unconfirmed:
        // A late receipt still proves delivery, a late bounce still proves the contrary.
        return to == ChatRow::Delivered || to == ChatRow::Failed || to == ChatRow::Sending;
    case ChatRow::Delivered:
    case ChatRow::PostedToRoom:
        // The peer, or the room, has it: later reports of the copy are stale.
        return false;
    case ChatRow::Received:
        break;
    }
    return false;
}

bool canResend(ChatRow::State state)
{
    return state == ChatRow::Failed || state == ChatRow::Unconfirmed;
}

} // namespace DeliveryRules
