#pragma once

#include <QDate>
#include <QString>

// Where chat files live on disk: file root + "/lumora_kvt/Cache/<kind>/yyyy-MM/".
namespace CacheLayout {

enum Kind { File = 1, Picture = 2, Voice = 3 };

// "file", "img" or "voice" for the kind codes 1, 2 and 3; "file" for any other code.
QString kindFolderName(int kind);

// The month folder of a kind, with a trailing "/". The file root is read anew each call.
QString monthFolder(int kind, const QDate &month = QDate::currentDate());

// Creates the folder with all missing parents; false when that is not possible (for
// example a plain file stands where a folder should be, or, in the client's own folders, a
// link lies on the way: see DataWrite).
bool ensureFolder(const QString &path);

} // namespace CacheLayout
