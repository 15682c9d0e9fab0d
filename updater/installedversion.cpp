/*
 * Finds the version by asking the package database twice: which package owns this program, then
 * which version of the client package is installed. The version of the build is the answer when
 * ownership is not confirmed.
 */
#include "updater/installedversion.h"

#include "lumora_version.h"
#include "updater/updaterules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

// Runs a quick query of the package database; empty output when it fails.
QByteArray query(const QStringList &arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/usr/bin/dpkg-query"), arguments);
    // This blocks the caller for up to ten seconds. The kill and the second wait end a query that
    // is still running before its QProcess is destroyed.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

} // namespace

QString InstalledVersion::find()
{
    const QString build = QStringLiteral(LUMORA_VERSION);
    // Symbolic links are resolved so that the database is asked about the real file. The path is
    // empty when the file does not exist.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (program.isEmpty() ||
        !UpdateRules::ownedByClientPackage(query({QStringLiteral("-S"), program})))
        return build;
    return UpdateRules::installedVersion(
        query({QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Status} ${Version}"),
               UpdateRules::clientPackage()}),
        build);
}
