#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One message of a chat as the message model keeps it.
struct ChatRow
{
    // The kinds of rows; each has a delegate file of its own in the scene. Unreadable: a
    // message this client cannot show (an unknown kind, or data it cannot read).
    enum Kind { Text, Nudge, Notice, File, Image, Voice, Unreadable };
    // Where an outgoing message stands; incoming messages are Received.
    enum State { Sending, Sent, Delivered, Failed, Received };

    QString uuid;
    Kind kind = Text;
    // The text shown: the message text (its beginning when it is long), the notice, or a
    // file's name.
    QString text;
    // A text too long to show whole: all of it, as zlib-compressed UTF-8; else empty.
    QByteArray fullText;
    // For files, pictures and voice: the "data" JSON value as it came, for their delegates.
    QString payload;
    QString senderId;
    QString senderName;
    // The name the body gave its sender ("name"); shown only beside the address of a sender
    // the contact list does not know.
    QString claimedName;
    qint64 sendTime = 0; // seconds since 1970-01-01 UTC
    bool outgoing = false;
    State state = Received;
};
