#pragma once

#include <QString>

class QFile;

// Every write under the client's own folders goes through here: the data folder
// (documents + "/lumora_kvt") and the cache's folder (file root + "/lumora_kvt"). From that
// "lumora_kvt" folder down no link is followed and nothing but a real folder is entered, so
// a link planted at any step (Cache, Cache/file, a month folder) cannot lead a write
// elsewhere. Folders outside both are the user's own choice and are opened as given.
namespace DataWrite {

// An open descriptor of the folder (created with its missing parents when bCreate), or -1
// with the reason in *error, which names the place refused. The caller closes it.
int openFolder(const QString &strFolder, bool bCreate, QString *error);

// Whether the path lies in one of the client's own folders (then openFolder walks it).
bool isConfined(const QString &strPath);

// Opens the file for writing from its start (created, or emptied when there) as a QFile over
// the descriptor, never through a link at its name or on the way; the folder must exist.
// False with *error when refused.
bool openForWriting(QFile &file, const QString &strPath, QString *error);

// The folder part and the name part of a path.
QString folderOf(const QString &strPath);
QString nameOf(const QString &strPath);

// Writes the whole content to the file under a temporary name, then puts it in place (a
// link at the file's name is replaced, never written through); the folder must exist.
// False with *error when the folder is refused or the write fails.
bool replaceFile(const QString &strPath, const QByteArray &content, QString *error);

} // namespace DataWrite
