/*
 * Installs a package through a separate process and turns the way it ends into a result. The
 * command is pkexec with apt-get or, when the environment variable is set, the program it names
 * with the package path as its one argument.
 */
#include "updater/packageinstaller.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// Shared by all installers; empty stands for the default path.
QString g_pkexecPath;

QString replacingProgram()
{
    return qEnvironmentVariable("LUMORA_UPDATE_INSTALL_COMMAND");
}

} // namespace

PackageInstaller::PackageInstaller(QObject *parent) : QObject(parent) {}

void PackageInstaller::setPkexecPath(const QString &path)
{
    g_pkexecPath = path;
}

QString PackageInstaller::pkexecPath()
{
    return g_pkexecPath.isEmpty() ? QStringLiteral("/usr/bin/pkexec") : g_pkexecPath;
}

QString PackageInstaller::program()
{
    const QString replacing = replacingProgram();
    return replacing.isEmpty() ? pkexecPath() : replacing;
}

QStringList PackageInstaller::arguments(const QString &packagePath)
{
    if (!replacingProgram().isEmpty())
        return {packagePath};
    return {QStringLiteral("/usr/bin/apt-get"), QStringLiteral("install"), QStringLiteral("-y"),
            packagePath};
}

void PackageInstaller::start(const QString &packagePath)
{
    // Remembered for the end of the process, where 126 and 127 have their special meaning only if
    // pkexec was run.
    m_replaced = !replacingProgram().isEmpty();
    const QString command = program();
    if (!m_replaced && !QFileInfo(command).isExecutable()) {
        // Emitted from the event loop, so the result arrives after start has returned, as it does
        // for a process that ends.
        QTimer::singleShot(0, this, [this]() { emit finished(NoPkexec, -1); });
        return;
    }
    m_process = new QProcess(this);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // The command's output appears in the updater's own output and is not read here.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(m_replaced ? Failed : NoPkexec, -1);
    });
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus status) {
                // After a crash the exit code means nothing, so -1 is reported. pkexec itself
                // returns 126 when the user dismisses the dialog and 127 when authorization is not
                // obtained; another code, such as 100 from apt-get, is passed on with Failed.
                if (status != QProcess::NormalExit)
                    finish(Failed, -1);
                else if (exitCode == 0)
                    finish(Installed, 0);
                else if (!m_replaced && exitCode == 126)
                    finish(Dismissed, exitCode);
                else if (!m_replaced && exitCode == 127)
                    finish(NotAuthorized, exitCode);
                else
                    finish(Failed, exitCode);
            });
    m_process->start(command, arguments(packagePath));
}

void PackageInstaller::finish(Result result, int exitCode)
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    emit finished(result, exitCode);
}
