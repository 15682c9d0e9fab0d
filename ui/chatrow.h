#pragma once

#include <QString>
#include <QtGlobal>

// One message of a chat as the message model keeps it.
struct ChatRow
{
    // The kinds of rows; each has a delegate file of its own in the scene.
    enum Kind { Text, Nudge, Notice, File, Image, Voice };
    // Where an outgoing message stands; incoming messages are Received.
    enum State { Sending, Sent, Delivered, Failed, Received };

    QString uuid;
    Kind kind = Text;
    // The text shown: the message text, the notice, or a file's name.
    QString text;
    // For files, pictures and voice: the "data" JSON value as it came, for their delegates.
    QString payload;
    QString senderId;
    QString senderName;
    qint64 sendTime = 0; // seconds since 1970-01-01 UTC
    bool outgoing = false;
    State state = Received;
};
