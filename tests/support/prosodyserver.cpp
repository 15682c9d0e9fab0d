/*
 * Runs a private XMPP server as a child process: start() passes port and folder to the launcher
 * script in environment variables, then polls the server's log and the port until both show it is
 * up. The temporary folder made by the first start() marks later calls as restarts, which keep
 * folder and port. stop() and kill() drop the process and bind the port again; launch() gives it
 * up just before the server needs it. The waits block the calling thread.
 */
#include "tests/support/prosodyserver.h"

#include "shell/fileio.h"
#include "tests/support/endprocess.h"
#include "tests/support/freeport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

// Kills the server when the test process dies, whatever the reason.
class ProsodyProcess : public QProcess
{
protected:
    // Runs in the child between fork and exec, and the setting outlasts the exec. The kernel
    // counts the thread that started the child as its parent, so start() belongs on a thread that
    // lives as long as the server.
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

namespace {

QProcessEnvironment serverEnvironment(const QString &stateDir, quint16 port,
                                      const QString &certificateNames = QString(),
                                      bool encryption = true)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!certificateNames.isEmpty())
        env.insert(QStringLiteral("LUMORA_XMPP_CERT_NAMES"), certificateNames);
    if (!encryption)
        env.insert(QStringLiteral("LUMORA_XMPP_TLS"), QStringLiteral("off"));
    env.insert(QStringLiteral("LUMORA_XMPP_PORT"), QString::number(port));
    env.insert(QStringLiteral("LUMORA_XMPP_STATE"), stateDir + QStringLiteral("/xmpp"));
    env.insert(QStringLiteral("LUMORA_XMPP_DOMAIN"), QStringLiteral("lumora.localhost"));
    env.insert(QStringLiteral("LUMORA_CONFERENCE_DOMAIN"),
               QStringLiteral("conference.lumora.localhost"));
    return env;
}

bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(200);
}

} // namespace

ProsodyServer::ProsodyServer() = default;

ProsodyServer::~ProsodyServer()
{
    // stop() binds the port again, so the reservation can only be given up after it.
    stop();
    releasePort();
}

void ProsodyServer::reservePort()
{
    // Port 0 means none was chosen yet; binding it would take an arbitrary port.
    if (m_reservation >= 0 || m_port == 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    // Without address reuse first, so that nobody else can bind it; with it when connections
    // of the old server still linger on the port.
    for (const int reuse : {0, 1}) {
        // Close-on-exec keeps the descriptor out of programs the test starts, which would
        // otherwise hold the port after releasePort().
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            m_reservation = fd;
            return;
        }
        ::close(fd);
    }
}

void ProsodyServer::releasePort()
{
    if (m_reservation >= 0)
        ::close(m_reservation);
    m_reservation = -1;
}

QString ProsodyServer::launcher()
{
    // This file lives in <source>/tests/support/.
    const QDir support = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    return QDir(support.absoluteFilePath(QStringLiteral("../.."))).canonicalPath() +
           QStringLiteral("/devserver/start-xmpp.sh");
}

bool ProsodyServer::start()
{
    if (isRunning())
        return true;
    // Read before the folder is made, so it holds for all attempts below. When the launch of a
    // first start fails, the folder stays, and the next call counts as a restart on the last port
    // tried.
    const bool first = !m_dir;
    if (first) {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid())
            return false;
    }
    // Another test may take the free port before the server binds it: a first start then
    // moves to another port, a restart (whose clients know the port) tries the same again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (first)
            m_port = freePort();
        const Launch result = launch();
        if (result == Launch::Up)
            return true;
        // Clears the failed process whatever the result; a port it binds again is released by the
        // next launch().
        stop();
        if (result == Launch::Failed)
            return false;
        QThread::msleep(200);
    }
    return false;
}

ProsodyServer::Launch ProsodyServer::launch()
{
    releasePort();
    const QString logPath = stateDir() + QStringLiteral("/prosody.log");
    // The log lives on across restarts. Reading from its present size keeps lines of an earlier
    // run from passing as this one's: with 4000 bytes there, the search begins at byte 4000. A
    // missing file counts as 0.
    const qint64 logStart = QFileInfo(logPath).size();
    m_process = std::make_unique<ProsodyProcess>();
    m_process->setProcessEnvironment(
        serverEnvironment(m_dir->path(), m_port, m_certificateNames, m_encryption));
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(m_dir->path() + QStringLiteral("/launcher.out"),
                                     QIODevice::Append);
    m_process->start(QStringLiteral("/bin/bash"), {launcher(), m_dir->path()});
    if (!m_process->waitForStarted(10000))
        return Launch::Failed;
    const QByteArray listening =
        "Activated service 'c2s' on [127.0.0.1]:" + QByteArray::number(m_port);
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running)
            return Launch::Failed;
        QFile file(logPath);
        if (file.open(QIODevice::ReadOnly) && file.seek(logStart)) {
            const QByteArray text = file.readAll();
            // Told apart from other failures because start() tries again only for this one.
            if (text.contains("Failed to open server port"))
                return Launch::PortTaken;
            // The log line shows that this run's server has the port, which a connection alone
            // would not, as another process could answer it; the connection shows that clients get
            // through.
            if (text.contains(listening) && accepts(m_port))
                return Launch::Up;
        }
        QThread::msleep(50);
    }
    return Launch::Failed;
}

void ProsodyServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // A process halted by SIGSTOP cannot end in an orderly way until it is continued, so a
        // frozen server is woken first.
        resume();
        endProcess(*m_process, 10000);
    }
    m_process.reset();
    reservePort();
}

void ProsodyServer::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process->processId()), SIGKILL);
        // SIGKILL also ends a frozen process, so no resume() is needed. The wait lets the process
        // go before its port is bound again.
        m_process->waitForFinished(10000);
    }
    m_process.reset();
    reservePort();
}

bool ProsodyServer::restart()
{
    stop();
    return start();
}

bool ProsodyServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void ProsodyServer::freeze()
{
    // Without a process processId() is 0, and kill() with 0 would signal the test's own process
    // group.
    if (isRunning())
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void ProsodyServer::resume()
{
    if (isRunning())
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

bool ProsodyServer::createAccount(const QString &node, const QString &password)
{
    if (!m_dir)
        return false;
    QProcess ctl;
    ctl.setProcessEnvironment(serverEnvironment(m_dir->path(), m_port));
    ctl.setProcessChannelMode(QProcess::MergedChannels);
    const QString config =
        QFileInfo(launcher()).absolutePath() + QStringLiteral("/xmpp/prosody.cfg.lua");
    ctl.start(QStringLiteral("prosodyctl"), {QStringLiteral("--config"), config,
                                             QStringLiteral("register"), node, domain(), password});
    if (!ctl.waitForFinished(30000))
        return false;
    return ctl.exitStatus() == QProcess::NormalExit && ctl.exitCode() == 0;
}

// Call after start(): without the state folder the CA path would be just /certs/ca.crt.
void ProsodyServer::writeClientSettings() const
{
    FileIo io;
    const QString group = QStringLiteral("IMLogin");
    io.writeIniFile(group, QStringLiteral("caFile"), caFile());
    io.writeIniFile(group, QStringLiteral("xmppDomain"), domain());
    io.writeIniFile(group, QStringLiteral("conferenceDomain"), conferenceDomain());
}

QString ProsodyServer::domain() const
{
    return QStringLiteral("lumora.localhost");
}

QString ProsodyServer::conferenceDomain() const
{
    return QStringLiteral("conference.lumora.localhost");
}

QString ProsodyServer::stateDir() const
{
    return m_dir ? m_dir->path() + QStringLiteral("/xmpp") : QString();
}

QString ProsodyServer::caFile() const
{
    return stateDir() + QStringLiteral("/certs/ca.crt");
}

QString ProsodyServer::log() const
{
    QFile file(stateDir() + QStringLiteral("/prosody.log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

qint64 ProsodyServer::pid() const
{
    return isRunning() ? m_process->processId() : 0;
}

} // namespace TestSupport
