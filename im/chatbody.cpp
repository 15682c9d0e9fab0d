/*
 * Builds the JSON bodies of outgoing chat messages as text, tidies received ones and takes user,
 * organisation and id lists out of addresses. singleBody and groupBody check the kind first, then
 * join head with further members, each passed through escaped. Incoming text goes through
 * normalised, which lets indentsWithinBounds judge the cost before parsing. The functions share no
 * state; only nowSeconds reads the clock.
 */
#include "im/chatbody.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace ChatBody {

namespace {

// The null result is never used as a name, since both body builders refuse unknown kinds before
// calling head.
const char *kindName(int msgType)
{
    switch (msgType) {
    case Text:
        return "text";
    case File:
        return "file";
    case Img:
        return "img";
    case Voice:
        return "voice";
    case Shaking:
        return "shaking";
    case GroupGeneral:
        return "groupgeneral";
    default:
        return nullptr;
    }
}

bool isVerbatim(int msgType)
{
    return msgType == File || msgType == Img || msgType == Voice;
}

// Only value is escaped; name must be a plain literal without quotes or backslashes.
QString member(const char *name, const QString &value)
{
    return QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":\"") + escaped(value) +
           QLatin1Char('"');
}

// "type" and "data": quoted kinds carry an escaped string, the others the caller's JSON value.
QString head(int msgType, const QString &msg)
{
    // A text of say "hi" becomes "data":"say \"hi\"", while a picture's {"w":1} goes in unquoted
    // as "data":{"w":1}. For those kinds msg must itself be valid JSON, or the whole body is not.
    const QString data =
        isVerbatim(msgType) ? QStringLiteral("\"data\":") + msg : member("data", msg);
    return QLatin1Char('{') + member("type", QLatin1String(kindName(msgType))) + QLatin1Char(',') +
           data;
}

} // namespace

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString nowSeconds()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

QString singleBody(int msgType, const QString &msg, const QString &sendTime, const QString &name,
                   const QString &uuid)
{
    if (msgType < Text || msgType > Shaking)
        return QString();
    return head(msgType, msg) + QLatin1Char(',') + member("send_time", sendTime) +
           QLatin1Char(',') + member("name", name) + QLatin1Char(',') + member("uuid", uuid) +
           QLatin1Char('}');
}

QString groupBody(int msgType, const QString &msg, const QString &sendTime, const QString &uuid,
                  const QString &name, const QString &groupName)
{
    // Shaking lies inside the numeric range and needs its own test.
    if (msgType < Text || msgType > GroupGeneral || msgType == Shaking)
        return QString();
    const QString nameMember = member("name", name);
    const QString uuidMember = member("uuid", uuid);
    const QString middle = msgType == Img ? nameMember + QLatin1Char(',') + uuidMember
                                          : uuidMember + QLatin1Char(',') + nameMember;
    return head(msgType, msg) + QLatin1Char(',') + member("send_time", sendTime) +
           QLatin1Char(',') + middle + QLatin1Char(',') + member("groupname", groupName) +
           QLatin1Char('}');
}

QString receipt(const QString &uuid)
{
    return QStringLiteral("callbackmsg/") + uuid;
}

bool indentsWithinBounds(const QString &body)
{
    // Adds up the line breaks, indents and spaces that indenting would insert. For {"a":1,"b":2},
    // 13 characters, the brace adds 6, the colons 1 each, the comma 5 and the closing brace 1: 27
    // in all, against a limit of 8 * 13 + 256 = 360.
    int depth = 0;
    qint64 indented = body.size();
    bool inString = false;
    bool escape = false;
    for (const QChar c : body) {
        // Brackets, commas and colons inside strings cause no indenting. The escape flag keeps \"
        // from ending the string early.
        if (inString) {
            if (escape)
                escape = false;
            else if (c == QLatin1Char('\\'))
                escape = true;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        switch (c.unicode()) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            if (++depth > kMaxIndentDepth)
                return false;
            indented += 4 * depth + 2;
            break;
        case '}':
        case ']':
            // The closing bracket stands one level further out than its contents; qMax keeps an
            // unmatched one from lowering the sum.
            indented += 4 * qMax(depth - 1, 0) + 1;
            --depth;
            break;
        case ',':
            indented += 4 * depth + 1;
            break;
        case ':':
            indented += 1;
            break;
        default:
            break;
        }
    }
    return indented <= qint64(kMaxIndentGrowth) * body.size() + kIndentSlack;
}

QString normalised(const QString &body, qint64 nowSecs)
{
    // Re-indenting deeply nested text costs far more than the text itself.
    if (!indentsWithinBounds(body))
        return body;
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return body;
    if (doc.isObject()) {
        // The time is stored as a string, so 1700000000 becomes "1700000001". A missing send_time
        // is not added. QJsonObject sorts its keys, so the output need not keep the sender's
        // member order.
        QJsonObject object = doc.object();
        if (object.contains(QLatin1String("send_time"))) {
            object.insert(QStringLiteral("send_time"), QString::number(nowSecs + 1));
            doc.setObject(object);
        }
    }
    return QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
}

bool isUserNode(const QString &node)
{
    return node.contains(QLatin1String("pq"));
}

int userIdOfNode(const QString &node)
{
    // "1001pq2" and "1001pq2pq9" both give 2. Missing digits, other characters or a number too
    // large for int give 0.
    const int first = node.indexOf(QLatin1String("pq"));
    if (first < 0)
        return 0;
    const int start = first + 2;
    const int second = node.indexOf(QLatin1String("pq"), start);
    const QString digits = second < 0 ? node.mid(start) : node.mid(start, second - start);
    bool ok = false;
    const int id = digits.toInt(&ok, 10);
    return ok ? id : 0;
}

QString organisationOfNode(const QString &node)
{
    const int first = node.indexOf(QLatin1String("pq"));
    return first < 0 ? node : node.left(first);
}

QStringList listedIds(const QString &idList, bool appendComma)
{
    // Lists are expected to end in a comma: "5,6," gives 5 and 6, but "5,6" gives only 5. A lone
    // "5" gives 5 with appendComma and nothing without it. Even empty text splits into one part,
    // so removeLast has something to remove.
    QString list = idList;
    if (appendComma && !list.contains(QLatin1Char(',')))
        list += QLatin1Char(',');
    QStringList parts = list.split(QLatin1Char(','), Qt::KeepEmptyParts);
    parts.removeLast();
    return parts;
}

QString createdNotice(const QString &myname, const QString &users)
{
    return myname + QStringLiteral("邀请") + users + QStringLiteral("加入了本群");
}

QString addedNotice(const QString &myname, const QString &users)
{
    return createdNotice(myname, users);
}

QString removedNotice(const QString &myname, const QString &users)
{
    return myname + QStringLiteral("将") + users + QStringLiteral("移出了本群");
}

QString routingText(const QString &from, const QString &to, const QString &id)
{
    // A JID with a resource brings a slash of its own, so the parts cannot be found by counting
    // slashes from the left.
    return from + QLatin1Char('/') + to + QLatin1Char('/') + id;
}

} // namespace ChatBody
