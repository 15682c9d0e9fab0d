#pragma once

#include <QString>
#include <QStringList>

// What a group notice ("groupgeneral") says about the group's members, read from its text:
// "甲邀请乙、丙加入了本群", "甲将乙移出了本群", "甲退出了本群", "甲解散了本群". No network,
// no models.
struct GroupNotice
{
    enum Kind { Other, Invited, Removed, Left, Dismissed };
    Kind kind = Other;
    QString actor;     // who acted: the inviter, the remover, the one who left or dismissed
    QStringList names; // who was invited or removed

    static GroupNotice read(const QString &text);
    // The names of a notice's list, however they are separated ("、", "," or "，").
    static QStringList splitNames(const QString &names);
    // The notice as the user named ownName reads it: where it names them, it says "你".
    static QString forReader(const QString &text, const QString &ownName);
};
