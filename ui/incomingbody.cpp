/*
 * Sorts raw message bodies into receipts, messages and everything else, and takes apart the
 * routing string that comes with a group message. splitGroupSignal works out which of two strings
 * is the body and which the routing, relying on GroupRouting::read for the decision.
 */
#include "ui/incomingbody.h"

#include "ui/bodycontent.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kReceiptPrefix = QStringLiteral("callbackmsg/");

} // namespace

IncomingBody IncomingBody::read(const QString &body, qint64 nowSecs, bool group)
{
    IncomingBody result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    // Valid JSON that is not an object, such as [1], is handled as plain text too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString trimmed = body.trimmed();
        // Tested before the group check, so a receipt is recognised in groups as well.
        // "callbackmsg/ab12" gives the uuid "ab12".
        if (trimmed.startsWith(kReceiptPrefix)) {
            result.shape = Receipt;
            result.receiptUuid = trimmed.mid(kReceiptPrefix.size());
            return result;
        }
        if (trimmed.isEmpty() || group)
            return result;
        result.shape = Message;
        BodyContent::fill(&result.row, QJsonValue(QStringLiteral("text")), QJsonValue(body));
        result.row.sendTime = nowSecs;
        return result;
    }
    const QJsonObject object = document.object();
    result.shape = Message;
    ChatRow &row = result.row;
    BodyContent::fill(&row, object.value(QStringLiteral("type")),
                      object.value(QStringLiteral("data")));
    row.claimedName = object.value(QStringLiteral("name")).toString();
    row.uuid = object.value(QStringLiteral("uuid")).toString();
    bool ok = false;
    const qint64 sent = object.value(QStringLiteral("send_time")).toVariant().toLongLong(&ok);
    // A send_time that is missing, not a number, zero or negative falls back to the time passed
    // in.
    row.sendTime = ok && sent > 0 ? sent : nowSecs;
    result.groupName = object.value(QStringLiteral("groupname")).toString();
    return result;
}

GroupRouting GroupRouting::read(const QString &routing)
{
    GroupRouting result;
    // The from JID comes first: room JID, "/", the sender's nick (nicks hold no "/").
    const int slash = routing.indexOf(QLatin1Char('/'));
    if (slash <= 0 || !routing.left(slash).contains(QLatin1Char('@')))
        return result;
    result.roomJid = routing.left(slash);
    const int next = routing.indexOf(QLatin1Char('/'), slash + 1);
    // For "r1@conf/Ann/x" the slashes are at 7 and 11, so 11 - 7 - 1 = 3 characters are taken:
    // "Ann". Without a second slash, -1 takes the rest.
    result.senderNick = routing.mid(slash + 1, next < 0 ? -1 : next - slash - 1);
    result.valid = true;
    return result;
}

bool splitGroupSignal(const QString &first, const QString &second, QString *body, QString *routing)
{
    const auto isObject = [](const QString &text) {
        return QJsonDocument::fromJson(text.toUtf8()).isObject();
    };
    // A JSON object in first settles it. If neither is an object, a second that reads as routing
    // makes first the body, as with "hello" and "r1@conf/Ann". Otherwise second is the body.
    if (isObject(first) || (!isObject(second) && GroupRouting::read(second).valid)) {
        *body = first;
        *routing = second;
    } else {
        *body = second;
        *routing = first;
    }
    // Both outputs are filled even when this is false.
    return GroupRouting::read(*routing).valid;
}
