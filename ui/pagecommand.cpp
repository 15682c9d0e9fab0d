/*
 * Turns three relayed texts into one typed command. The third text picks the branch and the first
 * two supply the fields. The kind is set only after the room id, and for member changes at least
 * one user id, has passed its check, so each early return hands back a command of kind None.
 */
#include "ui/pagecommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// A room JID as the conference service names rooms: digits (the creation second), "@" and
// a domain; anything else is not taken from a page.
bool isRoomJid(const QString &jid)
{
    // A JID with a resource, such as "room@host/nick", fails because the slash is in neither
    // character set.
    static const QRegularExpression form(QStringLiteral("^[0-9A-Za-z_.-]+@[0-9A-Za-z.-]+$"));
    return form.match(jid).hasMatch();
}

// Keeps the digit-only parts in order of first appearance: "12, 7;12 x9" gives 12 and 7.
QStringList idsOf(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    QStringList ids;
    for (const QString &part :
         text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
        if (digits.match(part).hasMatch() && !ids.contains(part))
            ids << part;
    }
    return ids;
}

} // namespace

PageCommand PageCommand::parse(const QString &msg1, const QString &msg2, const QString &msg3)
{
    PageCommand command;
    if (msg3 == QLatin1String("ADD_GROUPUSER_LIST") ||
        msg3 == QLatin1String("DEL_GROUPUSER_LIST")) {
        const QUrlQuery query(msg1);
        const QString jid = query.queryItemValue(QStringLiteral("groupId"), QUrl::FullyDecoded);
        const QStringList ids = idsOf(msg2);
        if (!isRoomJid(jid) || ids.isEmpty())
            return command;
        command.kind = msg3 == QLatin1String("ADD_GROUPUSER_LIST") ? AddMembers : RemoveMembers;
        command.roomJid = jid;
        command.userIds = ids;
        return command;
    }
    if (msg3 != QLatin1String("SEND_MSG"))
        return command;
    // The same order as the windows test the words.
    Kind kind = None;
    // The words are searched inside the text, not compared with it, so the first test that matches
    // wins.
    if (msg1.contains(QLatin1String("clickRoomNameWeb")))
        kind = OpenRoom;
    else if (msg1.contains(QLatin1String("dismissRoom")))
        kind = DismissRoom;
    else if (msg1.contains(QLatin1String("recoverRoom")))
        kind = RecoverRoom;
    if (kind == None)
        return command;
    // Text that isn't a JSON object gives an empty object here; the room id is then empty and
    // fails the check below.
    const QJsonObject data = QJsonDocument::fromJson(msg2.toUtf8()).object();
    const QString jid = data.value(QStringLiteral("groupId")).toString();
    if (!isRoomJid(jid))
        return command;
    command.kind = kind;
    command.roomJid = jid;
    command.roomName = data.value(QStringLiteral("groupName")).toString();
    return command;
}
