#include "platform/folderbrowser.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace Platform {
namespace FolderBrowser {

bool show(QProcess *process, const QString &strProgram, const QString &strFolder)
{
    const QString native = QDir::toNativeSeparators(strFolder);
    const QString program =
        strProgram.isEmpty() ? QString() : QStandardPaths::findExecutable(strProgram);
    if (!program.isEmpty()) {
        // The owned process is busy while an earlier browser still runs; it is never
        // waited for, so a later one starts on its own.
        if (!process || process->state() != QProcess::NotRunning)
            return QProcess::startDetached(program, {native});
        process->start(program, {native}, QIODevice::ReadWrite);
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(strFolder));
}

} // namespace FolderBrowser
} // namespace Platform
