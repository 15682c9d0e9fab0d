#pragma once

#include <QString>
#include <QVariantMap>

struct ChatRow;
class TransferItem;

// Where a chat's file, picture and voice rows get their transfers: the one of a message,
// fetching a received one into the cache, and opening it. The message model asks; the
// transfer controller answers.
class AttachmentSource
{
public:
    virtual ~AttachmentSource() = default;

    // The upload or download of the message uuid, or null.
    virtual TransferItem *transferOf(const QString &uuid) const = 0;
    // Fetches the received attachment of row (described by info, see AttachmentInfo) into the
    // cache, or finds it there; open: opened once it is on this computer.
    virtual void fetchAttachment(const ChatRow &row, const QVariantMap &info, bool open) = 0;
    // Opens the attachment of row at localPath, or its folder.
    virtual void openAttachment(const ChatRow &row, const QString &localPath, bool folder) = 0;
};
