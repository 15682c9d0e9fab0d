/*
 * Turns the JSON data of an attachment message into the map of values a bubble displays. The same
 * reading serves a server answer and the local data of an upload: fields that are missing get a
 * neutral value, and the file on disk fills in a missing size.
 */
#include "ui/attachmentinfo.h"

#include "shell/chatfilename.h"
#include "ui/transferformat.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace AttachmentInfo {

namespace {

// Accepts both 120 and "120". A missing value, or text that is not a whole number, gives the
// fallback, because toString() of a non-string is empty and does not parse.
qint64 numberOf(const QJsonValue &value, qint64 fallback)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    return ok ? number : fallback;
}

} // namespace

QVariantMap describe(const QString &payload, const QString &fallbackName)
{
    const QJsonObject data = QJsonDocument::fromJson(payload.toUtf8()).object();
    const QString url = data.value(QStringLiteral("file_url")).toString();
    const QUrl parsed(url);
    // Addresses with another scheme, such as file:, are reported as empty.
    const bool webUrl = parsed.isValid() && (parsed.scheme() == QLatin1String("http") ||
                                             parsed.scheme() == QLatin1String("https"));
    QString name = data.value(QStringLiteral("file_name")).toString();
    if (name.isEmpty())
        name = fallbackName;
    // Applied after the fallback is chosen, so a name from the caller is reduced the same way as
    // one from the message.
    name = ChatFileName::oneComponent(name);
    const QString localPath = data.value(QStringLiteral("local_path")).toString();
    qint64 size = numberOf(data.value(QStringLiteral("file_size")), -1);
    // The size in the data wins; the disk is asked just when that size is unknown and the local
    // file exists.
    if (size < 0 && !localPath.isEmpty() && QFileInfo(localPath).isFile())
        size = QFileInfo(localPath).size();

    QVariantMap out;
    out.insert(QStringLiteral("url"), webUrl ? url : QString());
    out.insert(QStringLiteral("name"), name);
    out.insert(QStringLiteral("size"), size);
    out.insert(QStringLiteral("sizeText"), size >= 0 ? TransferFormat::size(size) : QString());
    out.insert(QStringLiteral("width"), numberOf(data.value(QStringLiteral("file_width")), 0));
    out.insert(QStringLiteral("height"), numberOf(data.value(QStringLiteral("file_height")), 0));
    out.insert(QStringLiteral("seconds"), numberOf(data.value(QStringLiteral("voice_time")), 0));
    // A relative path, or a file that has since gone, gives an empty path, so the scene is not
    // pointed at something it cannot open.
    out.insert(QStringLiteral("localPath"),
               QFileInfo(localPath).isAbsolute() && QFileInfo(localPath).isFile() ? localPath
                                                                                  : QString());
    return out;
}

} // namespace AttachmentInfo
