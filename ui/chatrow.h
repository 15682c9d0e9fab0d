#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtGlobal>

// One message of a chat as the message model keeps it.
struct ChatRow
{
    Q_GADGET

public:
    // The kinds of rows; each has a delegate file of its own in the scene. Unreadable: a
    // message this client cannot show (an unknown kind, or data it cannot read).
    enum Kind { Text, Nudge, Notice, File, Image, Voice, Unreadable };
    // Where an outgoing message stands; incoming messages are Received. The scene compares
    // them by name (ChatRow.Failed). Sent: the server has it. Delivered: the peer's receipt
    // came. Failed: it did not go, or the server returned it (reason says why). Unconfirmed:
    // one-to-one, the server took it but no receipt came within the wait. PostedToRoom: the
    // room sent it back to us, so it went out to the group's members.
    enum State { Sending, Sent, Delivered, Failed, Received, Unconfirmed, PostedToRoom };
    Q_ENUM(State)

    // The name of a state ("Sent"), as stored; and the state of a name, false for none.
    static QString stateName(State state);
    static bool stateOfName(const QString &name, State *state);
    // Makes the states known to the scene as ChatRow.Sent, ChatRow.Failed, ...
    static void registerForQml();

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
    // Why a Failed message did not reach the peer, in plain words; empty otherwise.
    QString reason;
};
