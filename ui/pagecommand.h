#pragma once

#include <QString>
#include <QStringList>

// What a page message relayed from an OA page means for the groups. The group-member page
// sends "ADD_GROUPUSER_LIST" or "DEL_GROUPUSER_LIST" with "groupId=<room JID>" (query form,
// more fields may follow after "&") and the user ids separated by commas; the room words
// travel as "SEND_MSG" whose first text names the word ("clickRoomNameWeb", "dismissRoom",
// "recoverRoom") and whose second text is a JSON object with "groupId" (and "groupName").
struct PageCommand
{
    enum Kind { None, AddMembers, RemoveMembers, OpenRoom, DismissRoom, RecoverRoom };

    Kind kind = None;
    QString roomJid;
    QString roomName;
    QStringList userIds;

    // Reads one relayed message; None when it is not a group command or names no room.
    static PageCommand parse(const QString &msg1, const QString &msg2, const QString &msg3);
};
