/*
 * Turns the raw text of a chat message into a ChatRow or a receipt, and finds room and sender of a
 * group message. A group signal goes through splitGroupSignal first, to tell body from routing
 * text; GroupRouting::read then takes the routing apart and IncomingBody::read the body. Nothing
 * here keeps state or reports an error: unusable input gives a result left at its defaults, or
 * false.
 */
#include "ui/incomingbody.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kReceiptPrefix = QStringLiteral("callbackmsg/");

// The name a file, picture or voice row shows: the file name the sender gave, if any.
QString fileNameOf(const QJsonValue &data)
{
    // The data may be an object or a string that itself holds JSON; a string that is not JSON
    // gives an empty object and so no name.
    const QJsonObject object = data.isObject()
                                   ? data.toObject()
                                   : QJsonDocument::fromJson(data.toString().toUtf8()).object();
    // The keys are tried in this order, and the first with a non-empty string wins.
    for (const char *key : {"file_name", "fileName", "name"}) {
        const QString name = object.value(QLatin1String(key)).toString();
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

} // namespace

IncomingBody IncomingBody::read(const QString &body, qint64 nowSecs, bool group)
{
    IncomingBody result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    // JSON that is no object, such as [1], is handled as plain text too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString trimmed = body.trimmed();
        if (trimmed.startsWith(kReceiptPrefix)) {
            result.shape = Receipt;
            // "callbackmsg/ab1" gives the uuid ab1.
            result.receiptUuid = trimmed.mid(kReceiptPrefix.size());
            return result;
        }
        // In a group, text without the JSON wrapper is not shown as a message; in a single chat it
        // is, with its spaces kept.
        if (trimmed.isEmpty() || group)
            return result;
        result.shape = Message;
        result.row.text = body;
        result.row.sendTime = nowSecs;
        return result;
    }
    const QJsonObject object = document.object();
    result.shape = Message;
    ChatRow &row = result.row;
    row.kind = kindOfType(object.value(QStringLiteral("type")).toString());
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (row.kind == ChatRow::File || row.kind == ChatRow::Image || row.kind == ChatRow::Voice) {
        // The payload is text in both cases: a string stays as it is, an object is written out as
        // compact JSON, and other data becomes "{}".
        row.payload =
            data.isString()
                ? data.toString()
                : QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
        row.text = fileNameOf(data);
    } else {
        // Going through QVariant turns a number into its digits, so 42 shows as "42"; an object
        // gives an empty text.
        row.text = data.isString() ? data.toString() : data.toVariant().toString();
    }
    row.senderName = object.value(QStringLiteral("name")).toString();
    row.uuid = object.value(QStringLiteral("uuid")).toString();
    bool ok = false;
    // The variant accepts the time as a number or as digits in a string. A missing, unreadable,
    // zero or negative time falls back to nowSecs.
    const qint64 sent = object.value(QStringLiteral("send_time")).toVariant().toLongLong(&ok);
    row.sendTime = ok && sent > 0 ? sent : nowSecs;
    result.groupName = object.value(QStringLiteral("groupname")).toString();
    return result;
}

GroupRouting GroupRouting::read(const QString &routing)
{
    GroupRouting result;
    // The from JID comes first: room JID, "/", the sender's nick (nicks hold no "/").
    const int slash = routing.indexOf(QLatin1Char('/'));
    // Refuses text without a slash or starting with one, and text with no "@" before the slash.
    if (slash <= 0 || !routing.left(slash).contains(QLatin1Char('@')))
        return result;
    result.roomJid = routing.left(slash);
    const int next = routing.indexOf(QLatin1Char('/'), slash + 1);
    // For "r1@host/ann/x" the slashes are at 7 and 11, so 11 - 7 - 1 = 3 characters are taken:
    // ann. Without a second slash, -1 takes the rest.
    result.senderNick = routing.mid(slash + 1, next < 0 ? -1 : next - slash - 1);
    result.valid = true;
    return result;
}

bool splitGroupSignal(const QString &first, const QString &second, QString *body, QString *routing)
{
    const auto isObject = [](const QString &text) {
        return QJsonDocument::fromJson(text.toUtf8()).isObject();
    };
    // JSON is tested first because a body such as {"data":"a@b/c"} would also pass as routing.
    // When neither text is an object, first is the body only if second reads as routing.
    if (isObject(first) || (!isObject(second) && GroupRouting::read(second).valid)) {
        *body = first;
        *routing = second;
    } else {
        *body = second;
        *routing = first;
    }
    return GroupRouting::read(*routing).valid;
}

ChatRow::Kind IncomingBody::kindOfType(const QString &type)
{
    if (type == QLatin1String("shaking"))
        return ChatRow::Nudge;
    if (type == QLatin1String("groupgeneral"))
        return ChatRow::Notice;
    if (type == QLatin1String("file"))
        return ChatRow::File;
    if (type == QLatin1String("img"))
        return ChatRow::Image;
    if (type == QLatin1String("voice"))
        return ChatRow::Voice;
    // An unknown or missing type is shown as text, so the message is not lost.
    return ChatRow::Text;
}
