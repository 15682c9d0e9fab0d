#pragma once

#include <QString>

class QProcess;

// Shows a folder in a file browser. The caller names a program (on Windows the
// explorer); where that program does not exist on this system, as on Linux for
// "explorer.exe", the desktop's default handler for folders opens it instead.
namespace Platform {
namespace FolderBrowser {

// Starts strProgram through process with the folder, in native form, as its one
// argument; false when neither the program nor the desktop handler could be started.
bool show(QProcess *process, const QString &strProgram, const QString &strFolder);

} // namespace FolderBrowser
} // namespace Platform
