#pragma once

#include "ui/chatrow.h"

#include <QJsonValue>
#include <QString>

// What a chat message carries, turned into what its row shows: one rule for a live XMPP body,
// an entry of the OA server's history and the last message of the server's conversation list,
// so a message looks and acts the same whichever way it came. No network, no models.
namespace BodyContent {

// A row shows at most this many characters (and kShownLines lines) of a text; the rest is
// kept, compressed, for the viewer of the whole text.
constexpr int kShownChars = 3000;
constexpr int kShownLines = 60;
// A file, picture or voice description longer than this is no upload answer.
constexpr int kPayloadLimit = 16 * 1024;

// Sets row's kind, text, payload and fullText from a message's "type" and "data". data may
// be the JSON value of a body, or the text the server stored for it (for files, pictures and
// voice the upload answer as JSON text). What the client cannot read becomes an Unreadable
// row: an unknown type, a text kind whose data is no text, or a file, picture or voice whose
// data is not the description of a downloadable file.
void fill(ChatRow *row, const QJsonValue &type, const QJsonValue &data);

// The whole text of a row, also when the row shows only its beginning.
QString wholeText(const ChatRow &row);

} // namespace BodyContent
