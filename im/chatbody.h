#pragma once

#include <QString>
#include <QStringList>

// The text rules of chat bodies and addresses, with no network: one JSON object per XMPP
// body, built member by member in a fixed order, and the normalisation of received bodies.
namespace ChatBody {

// Message kinds (the msgType of the senders).
enum Kind { Text = 0, File = 1, Img = 2, Voice = 3, Shaking = 4, GroupGeneral = 5 };

// text as the inside of a JSON string: quote, backslash and control characters escaped.
QString escaped(const QString &text);

// Current time in seconds since 1970-01-01 UTC, in decimal.
QString nowSeconds();

// One-to-one body: "type", "data", "send_time", "name", "uuid". Kinds 0 to 4; any other
// kind gives the empty text.
QString singleBody(int msgType, const QString &msg, const QString &sendTime, const QString &name,
                   const QString &uuid);

// Group body: "type", "data", "send_time", "uuid", "name", "groupname" ("name" before "uuid"
// for pictures). Kinds 0, 1, 2, 3 and 5; any other kind gives the empty text.
QString groupBody(int msgType, const QString &msg, const QString &sendTime, const QString &uuid,
                  const QString &name, const QString &groupName);

// Delivery receipt for uuid: "callbackmsg/" + uuid.
QString receipt(const QString &uuid);

// Limits of re-indenting a received body: nesting depth, and the indented form's size as a
// multiple of the body's size (plus a little for very short bodies).
const int kMaxIndentDepth = 16;
const int kMaxIndentGrowth = 8;
const int kIndentSlack = 256;

// Whether re-indenting body stays within the limits above (an estimate made without parsing).
bool indentsWithinBounds(const QString &body);

// A received one-to-one body as the scene gets it: the raw text when it is not JSON, or when
// re-indenting it would pass the limits; otherwise indented JSON, with "send_time" of an
// object replaced by nowSecs + 1.
QString normalised(const QString &body, qint64 nowSecs);

// Whether a node names a user (it holds "pq"); other nodes are rooms.
bool isUserNode(const QString &node);
// The user id of a user node: the number between its first and second "pq", 0 if none.
int userIdOfNode(const QString &node);
// The organisation id of a user node: the text before its first "pq" (all of it if none).
QString organisationOfNode(const QString &node);

// Ids of an id list: split at "," and drop the last part. With appendComma a list without
// any "," first gets one, so a single id counts.
QStringList listedIds(const QString &idList, bool appendComma);

// Group notices.
QString createdNotice(const QString &myname, const QString &users);
QString addedNotice(const QString &myname, const QString &users);
QString removedNotice(const QString &myname, const QString &users);

// Routing text of a group message: from JID, "/", to JID, "/", message id.
QString routingText(const QString &from, const QString &to, const QString &id);

} // namespace ChatBody
