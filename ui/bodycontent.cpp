#include "ui/bodycontent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace BodyContent {

namespace {

// The members of an upload answer that the rows read; anything else the sender put in stays
// out of the row.
const char *const kAttachmentKeys[] = {"file_url",   "file_name",   "file_size", "file_id",
                                       "file_width", "file_height", "voice_time"};

bool isWebUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The description of a downloadable file: an object, or JSON text of one, with a web URL.
bool readAttachment(const QJsonValue &data, QJsonObject *out)
{
    QJsonObject object;
    if (data.isObject()) {
        object = data.toObject();
    } else if (data.isString()) {
        const QString text = data.toString();
        if (text.size() > kPayloadLimit)
            return false;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (!document.isObject())
            return false;
        object = document.object();
    } else {
        return false;
    }
    for (const char *key : kAttachmentKeys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isUndefined())
            out->insert(QLatin1String(key), value);
    }
    // Some senders name the file otherwise.
    for (const char *key : {"fileName", "name"}) {
        if (!out->value(QStringLiteral("file_name")).toString().isEmpty())
            break;
        if (object.value(QLatin1String(key)).isString())
            out->insert(QStringLiteral("file_name"), object.value(QLatin1String(key)));
    }
    return isWebUrl(out->value(QStringLiteral("file_url")).toString());
}

// Where a long text's shown part ends: after kShownChars characters or kShownLines lines,
// never inside a surrogate pair.
int shownLength(const QString &text)
{
    int end = qMin(text.size(), kShownChars);
    int lines = 0;
    for (int i = 0; i < end; ++i) {
        if (text.at(i) == QLatin1Char('\n') && ++lines == kShownLines) {
            end = i;
            break;
        }
    }
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

void setText(ChatRow *row, const QString &text)
{
    const int shown = shownLength(text);
    if (shown >= text.size()) {
        row->text = text;
        row->fullText.clear();
        return;
    }
    row->text = text.left(shown);
    // Fast compression: chat texts shrink well, and a 10 MB text takes a fraction of a second.
    row->fullText = qCompress(text.toUtf8(), 1);
}

bool textOf(const QJsonValue &data, QString *text)
{
    if (data.isString())
        *text = data.toString();
    else if (data.isDouble() || data.isBool())
        *text = data.toVariant().toString();
    else
        return false;
    return !text->trimmed().isEmpty();
}

} // namespace

void fill(ChatRow *row, const QJsonValue &type, const QJsonValue &data)
{
    row->payload.clear();
    row->fullText.clear();
    row->text.clear();
    row->kind = ChatRow::Unreadable;
    if (!type.isString() && !type.isUndefined())
        return;
    const QString name = type.toString();
    if (name.isEmpty() || name == QLatin1String("text") || name == QLatin1String("shaking") ||
        name == QLatin1String("groupgeneral")) {
        QString text;
        const bool nudge = name == QLatin1String("shaking");
        if (!textOf(data, &text) && !nudge)
            return;
        row->kind = nudge                                   ? ChatRow::Nudge
                    : name == QLatin1String("groupgeneral") ? ChatRow::Notice
                                                            : ChatRow::Text;
        setText(row, text);
        return;
    }
    ChatRow::Kind kind;
    if (name == QLatin1String("file"))
        kind = ChatRow::File;
    else if (name == QLatin1String("img"))
        kind = ChatRow::Image;
    else if (name == QLatin1String("voice"))
        kind = ChatRow::Voice;
    else
        return;
    QJsonObject attachment;
    if (!readAttachment(data, &attachment))
        return;
    const QByteArray payload = QJsonDocument(attachment).toJson(QJsonDocument::Compact);
    if (payload.size() > kPayloadLimit)
        return;
    row->kind = kind;
    row->payload = QString::fromUtf8(payload);
    row->text = attachment.value(QStringLiteral("file_name")).toString().left(1024);
}

QString wholeText(const ChatRow &row)
{
    if (row.fullText.isEmpty())
        return row.text;
    return QString::fromUtf8(qUncompress(row.fullText));
}

} // namespace BodyContent
