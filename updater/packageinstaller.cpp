/*
 * Builds the install command, runs it as a child process and turns its ending into a Result.
 * start() chooses between pkexec and the replacing program and remembers the choice in m_replaced,
 * because the two are judged differently: pkexec's exit code goes through pkexecResult() together
 * with the error output collected on the way, the other's is plain success or failure. finish()
 * drops the process and emits finished().
 */
#include "updater/packageinstaller.h"

#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

QString g_pkexecPath;
const int kKeptError = 64 * 1024;

// Empty both when the variable is unset and when it is set to nothing; either way pkexec is used.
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
    // Standard input is the null device, so nobody could answer a question: -y answers it
    // beforehand. The path needs a slash in it, or apt-get would look for a package of that name.
    return {QStringLiteral("/usr/bin/apt-get"), QStringLiteral("install"), QStringLiteral("-y"),
            packagePath};
}

// The text is looked at for code 127 alone. Code 100, with which apt-get reports an error, gives
// Failed whatever was written; 127 with "Not authorized" gives NotAuthorized, and 127 with unknown
// words gives PkexecFailed.
PackageInstaller::Result PackageInstaller::pkexecResult(int exitCode, const QByteArray &errorOutput)
{
    if (exitCode == 0)
        return Installed;
    if (exitCode == 126)
        return Dismissed;
    if (exitCode != 127)
        return Failed;
    // pkexec's own words (polkit 0.105 to 122); the program it runs never ends with 127.
    if (errorOutput.contains("Error creating textual authentication agent") ||
        errorOutput.contains("No authentication agent found"))
        return NoAgent;
    if (errorOutput.contains("Not authorized"))
        return NotAuthorized;
    return PkexecFailed;
}

void PackageInstaller::start(const QString &packagePath)
{
    m_errorOutput.clear();
    m_errorText.clear();
    m_replaced = !replacingProgram().isEmpty();
    const QString command = program();
    if (!m_replaced && !QFileInfo(command).isExecutable()) {
        // Deferred to the event loop, so that finished() arrives after start() has returned. The
        // -1 stands for "no exit code".
        QTimer::singleShot(0, this, [this]() { emit finished(NoPkexec, -1); });
        return;
    }
    m_process = new QProcess(this);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // apt-get's progress goes on to the updater's own output; the error output is kept to
    // tell pkexec's failures apart, and passed on as well.
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    connect(m_process, &QProcess::readyReadStandardError, this, [this]() {
        const QByteArray chunk = m_process->readAllStandardError();
        fwrite(chunk.constData(), 1, size_t(chunk.size()), stderr);
        // pkexec speaks first; apt-get's errors after it need not be kept whole.
        m_errorOutput += chunk.left(qMax(0, kKeptError - m_errorOutput.size()));
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(m_replaced ? Failed : NoPkexec, -1);
    });
    connect(
        m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        [this](int exitCode, QProcess::ExitStatus status) {
            // Takes in what came after the last readyRead, since pkexecResult() and the first line
            // below need the message complete.
            m_errorOutput +=
                m_process->readAllStandardError().left(qMax(0, kKeptError - m_errorOutput.size()));
            const QStringList lines =
                QString::fromLocal8Bit(m_errorOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Set before finish(), because a receiver of finished() reads errorText() in its slot.
            m_errorText = lines.isEmpty() ? QString() : lines.first().trimmed();
            if (status != QProcess::NormalExit)
                finish(Failed, -1);
            else if (m_replaced)
                finish(exitCode == 0 ? Installed : Failed, exitCode);
            else
                finish(pkexecResult(exitCode, m_errorOutput), exitCode);
        });
    m_process->start(command, arguments(packagePath));
}

// isRunning() is already false when the signal goes out.
void PackageInstaller::finish(Result result, int exitCode)
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    emit finished(result, exitCode);
}
