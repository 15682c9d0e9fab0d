/*
 * Turns the Chinese text of a group notice into a kind, an actor and a list of names, and rewords
 * such a notice for the person reading it. forReader builds on read, which in turn uses splitNames
 * for invitations and removals. No state is kept between calls.
 */
#include "ui/groupnotice.h"

#include <QRegularExpression>

namespace {

const QString kYou = QStringLiteral("你");

} // namespace

GroupNotice GroupNotice::read(const QString &text)
{
    static const QRegularExpression invited(QStringLiteral("^(.+?)邀请(.+)加入了本群$"));
    static const QRegularExpression removed(QStringLiteral("^(.+?)将(.+)移出了本群$"));
    static const QRegularExpression left(QStringLiteral("^(.+)退出了本群$"));
    static const QRegularExpression dismissed(QStringLiteral("^(.+)解散了本群$"));
    GroupNotice notice;
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch m;
    // The four patterns end differently, so at most one fits and their order does not matter. In
    // "甲邀请乙、丙加入了本群" the lazy first group stops at the earliest "邀请", giving actor 甲 and names 乙
    // and 丙.
    if ((m = invited.match(trimmed)).hasMatch())
        notice.kind = Invited;
    else if ((m = removed.match(trimmed)).hasMatch())
        notice.kind = Removed;
    else if ((m = left.match(trimmed)).hasMatch())
        notice.kind = Left;
    else if ((m = dismissed.match(trimmed)).hasMatch())
        notice.kind = Dismissed;
    else
        return notice;
    notice.actor = m.captured(1).trimmed();
    if (notice.kind == Invited || notice.kind == Removed)
        notice.names = splitNames(m.captured(2));
    return notice;
}

QStringList GroupNotice::splitNames(const QString &names)
{
    static const QRegularExpression separators(QStringLiteral("[、,，]"));
    QStringList out;
    for (const QString &name : names.split(separators, Qt::SkipEmptyParts)) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

QString GroupNotice::forReader(const QString &text, const QString &ownName)
{
    const GroupNotice notice = read(text);
    const QString own = ownName.trimmed();
    // Text that is no notice, or does not name the reader, is returned exactly as it came. Names
    // must match in full.
    if (notice.kind == Other || own.isEmpty() ||
        (notice.actor != own && !notice.names.contains(own)))
        return text;
    const QString actor = notice.actor == own ? kYou : notice.actor;
    // "你" comes first: "张三邀请你、王五加入了本群".
    QStringList names = notice.names;
    // removeAll also drops repeats, so "你" appears once however often the reader was listed.
    if (names.removeAll(own) > 0)
        names.prepend(kYou);
    const QString list = names.join(QStringLiteral("、"));
    switch (notice.kind) {
    case Invited:
        return actor + QStringLiteral("邀请") + list + QStringLiteral("加入了本群");
    case Removed:
        return actor + QStringLiteral("将") + list + QStringLiteral("移出了本群");
    case Left:
        return actor + QStringLiteral("退出了本群");
    case Dismissed:
        return actor + QStringLiteral("解散了本群");
    // Already returned above; listed so that the switch covers the whole enum.
    case Other:
        break;
    }
    return text;
}
