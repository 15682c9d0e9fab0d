/*
 * Runs a pulseaudio daemon as a child process on a configuration written on the spot, and steers
 * this process's PulseAudio clients to it through environment variables. start() writes the files,
 * launches the daemon, sets the variables and then polls with pactl() until the null sink shows
 * up. The daemon's socket, configuration and log share one folder, whose path the constructor
 * fixes. stop() also serves the destructor and a start that got no answer.
 */
#include "tests/support/pulseaudio.h"

#include "tests/support/endprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace TestSupport {

// Runs in the child between fork and exec; the setting survives the exec, so it applies to
// pulseaudio itself.
void PulseAudio::DaemonProcess::setupChildProcess()
{
    // The daemon must not outlive a test that crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

PulseAudio::PulseAudio()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    m_folder = runtime + QStringLiteral("/lumora-pulse");
}

PulseAudio::~PulseAudio()
{
    stop();
}

QString PulseAudio::serverAddress() const
{
    // Must name the same socket as the configuration in start(). With XDG_RUNTIME_DIR=/run/user/0
    // this is unix:/run/user/0/lumora-pulse/native.
    return QStringLiteral("unix:") + m_folder + QStringLiteral("/native");
}

bool PulseAudio::isRunning() const
{
    return m_daemon.state() != QProcess::NotRunning;
}

bool PulseAudio::start(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (isRunning())
        return true;
    QDir().mkpath(m_folder + QStringLiteral("/runtime"));
    // The socket accepts clients without authentication, so the folder's owner-only mode decides
    // who can reach it.
    QFile::setPermissions(m_folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QFile config(m_folder + QStringLiteral("/default.pa"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write ") + config.fileName());
    config.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 "
                                "socket=%1/native\n"
                                "load-module module-null-sink sink_name=%2\n"
                                "load-module module-sine-source source_name=%3 frequency=440\n"
                                "set-default-sink %2\n"
                                "set-default-source %3\n")
                     .arg(m_folder, sinkName(), sourceName())
                     .toUtf8());
    config.close();
    QFile client(m_folder + QStringLiteral("/client.conf"));
    if (!client.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write ") + client.fileName());
    client.write("autospawn = no\n");
    client.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_folder + QStringLiteral("/runtime"));
    // An earlier start() leaves PULSE_SERVER set in this process; the daemon's copy of the
    // environment drops it.
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_daemon.setProcessEnvironment(env);
    // Merging sends stderr, the daemon's log target, into daemon.log, which the failure path below
    // reads back.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.setStandardOutputFile(m_folder + QStringLiteral("/daemon.log"));
    // Running as root needs --system=no; -n skips the system's default.pa.
    m_daemon.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--system=no"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                    QStringLiteral("--log-target=stderr"), QStringLiteral("-F"),
                    config.fileName()});
    if (!m_daemon.waitForStarted(5000))
        return fail(QStringLiteral("pulseaudio did not start: ") + m_daemon.errorString());

    // Set before polling, because pactl() copies this environment and so picks up client.conf,
    // whose autospawn = no keeps pactl from starting a daemon of its own.
    qputenv("PULSE_SERVER", serverAddress().toLocal8Bit());
    qputenv("PULSE_CLIENTCONFIG", client.fileName().toLocal8Bit());
    // The deadline is checked between attempts, and one attempt may itself wait 5 s for pactl. A
    // daemon that has exited ends the loop early.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (!isRunning())
            break;
        if (pactl({QStringLiteral("info")}).contains(sinkName()))
            return true;
        QThread::msleep(50);
    }
    QFile log(m_folder + QStringLiteral("/daemon.log"));
    log.open(QIODevice::ReadOnly);
    const QString output = QString::fromLocal8Bit(log.readAll());
    stop();
    return fail(QStringLiteral("pulseaudio did not answer: ") + output);
}

void PulseAudio::stop()
{
    endProcess(m_daemon);
}

QString PulseAudio::pactl(const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("pactl"), arguments);
    // A pactl that is missing, hangs or exits with an error gives an empty text, which start()
    // takes as not ready yet.
    if (!process.waitForFinished(5000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace TestSupport
