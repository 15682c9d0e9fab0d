#pragma once

#include <QString>
#include <QVariantMap>

// What a file, picture or voice bubble shows, read from a message's data: the OA server's
// upload answer ("file_url", "file_name", "file_size", "file_width", "file_height",
// "voice_time"), or, for a message of ours still being sent, the local file.
namespace AttachmentInfo {

// Keys: "url", "name", "size" (bytes, -1 unknown), "sizeText", "width", "height",
// "seconds" (voice length, 0 unknown), "localPath" (our own file, else empty).
QVariantMap describe(const QString &payload, const QString &fallbackName = QString());

} // namespace AttachmentInfo
