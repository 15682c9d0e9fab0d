#pragma once

#include "ui/chatrow.h"

#include <QString>

// What a received chat body says, read from its JSON; no network, no models.
struct IncomingBody
{
    enum Shape { Invalid, Message, Receipt };
    Shape shape = Invalid;
    // For a Message: kind, text, payload (BodyContent::fill), claimedName, sendTime, uuid.
    ChatRow row;
    QString groupName; // "groupname" of a group body
    QString receiptUuid;

    // Reads a one-to-one or group body. A body that is not JSON is a receipt when it is
    // "callbackmsg/" + uuid; otherwise a one-to-one body is shown as plain text so nothing
    // is lost, while in a group it is the room's own (an invitation, a service notice) and
    // is no message.
    static IncomingBody read(const QString &body, qint64 nowSecs, bool group = false);
};

// The parts of a group message's routing text: "room@conference/nick/me@domain/res/id".
struct GroupRouting
{
    QString roomJid;
    QString senderNick;
    bool valid = false;

    static GroupRouting read(const QString &routing);
};

// The two texts of a group-message signal come in either order: the one that holds a JSON
// object is the body. Returns false when neither does and neither looks like a routing text.
bool splitGroupSignal(const QString &first, const QString &second, QString *body, QString *routing);
