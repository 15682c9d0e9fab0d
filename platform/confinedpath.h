#pragma once

#include <QString>

namespace Platform {

// Folders reached below a root folder without following a link at any step: every
// component under the root is opened with O_NOFOLLOW | O_DIRECTORY inside the one opened
// before it (and created there when missing), so a link planted anywhere on the way, or
// swapped in while the walk runs, is refused instead of leading elsewhere. The root itself
// is opened as its path says: where it lies is the user's own choice.
namespace ConfinedPath {

// An open descriptor of the folder strRoot + "/" + strRelative, or -1 with the reason in
// *error. Missing folders are created when bCreate is true (the root with all its parents).
// The caller closes the descriptor.
int openFolder(const QString &strRoot, const QString &strRelative, bool bCreate, QString *error);

// An open descriptor of the file strName in the folder for writing (O_WRONLY unless the flags
// say O_RDWR) with the given extra open flags (O_APPEND, O_CREAT, O_TRUNC...), never through
// a link and never anything but a plain file; -1 with the reason in *error.
int openFile(int iFolder, const QString &strName, int iFlags, QString *error);

// The file's whole content, read without following a link at its name. An empty array with
// *bMissing true when there is no entry of that name; false when it cannot be read (a link
// or anything but a plain file included).
bool readFile(int iFolder, const QString &strName, QByteArray *content, bool *bMissing,
              QString *error);

// A path that reaches the entry through the open folder itself (/proc/self/fd), for APIs
// that only take paths; it stays inside that folder whatever happens to the folder's path.
QString pathThrough(int iFolder, const QString &strName);

} // namespace ConfinedPath
} // namespace Platform
