#pragma once

#include "ui/chatrow.h"

// Which news may change where an outgoing message stands. Reports come late and out of
// order (an acknowledgement after the peer's receipt, a bounce after the acknowledgement,
// a receipt after a failure): a state only moves to one that says more about the message.
namespace DeliveryRules {

// Whether a message in state from may be put in state to. The same state again is allowed
// (a failure with a newer reason).
bool allows(ChatRow::State from, ChatRow::State to);

// Whether the user may send a message in this state again.
bool canResend(ChatRow::State state);

} // namespace DeliveryRules
