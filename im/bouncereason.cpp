/*
 * Turns the error condition of a returned message into one sentence for the user by comparing
 * strings in a fixed order and stopping at the first match.
 */
#include "im/bouncereason.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("BounceReason", text);
}

} // namespace

namespace BounceReason {

QString text(const QString &condition, bool group)
{
    // Rooms come first because "forbidden", "not-allowed" and "item-not-found" also appear below
    // with one-to-one wording. A room condition not matched here falls through, so
    // "resource-constraint" gives the same text for both.
    if (group) {
        if (condition == QLatin1String("not-acceptable") ||
            condition == QLatin1String("not-allowed") ||
            condition == QLatin1String("registration-required"))
            return tr("你不在该群中，消息未能发出");
        if (condition == QLatin1String("forbidden"))
            return tr("该群现在不允许你发言，消息未能发出");
        if (condition == QLatin1String("item-not-found") || condition == QLatin1String("gone"))
            return tr("该群已不存在，消息未能发出");
    }
    // The peer's connection ended before it took the message.
    if (condition == QLatin1String("recipient-unavailable"))
        return tr("对方的连接已断开，消息没有送达");
    if (condition == QLatin1String("service-unavailable"))
        return tr("对方现在无法接收消息，消息没有送达");
    if (condition == QLatin1String("item-not-found") || condition == QLatin1String("gone"))
        return tr("对方账号不存在，消息没有送达");
    if (condition == QLatin1String("remote-server-not-found") ||
        condition == QLatin1String("remote-server-timeout"))
        return tr("连不上对方的服务器，消息没有送达");
    if (condition == QLatin1String("forbidden") || condition == QLatin1String("not-allowed") ||
        condition == QLatin1String("not-authorized") ||
        condition == QLatin1String("policy-violation"))
        return tr("服务器不允许发送这条消息");
    if (condition == QLatin1String("resource-constraint"))
        return tr("服务器繁忙，消息没有送达");
    // An unknown or empty condition ends here, so the caller still gets a sentence to show.
    return tr("服务器退回了这条消息");
}

} // namespace BounceReason
