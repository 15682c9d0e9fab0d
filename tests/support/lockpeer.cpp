/*
 * Talks to a child process over its standard input and output, one line per command and one per
 * answer. Answers carry no mark of their command, so after send() the caller must read each
 * reply() before the next ask(), or it gets the older answer.
 */
#include "tests/support/lockpeer.h"

#include <csignal>
#include <sys/types.h>

namespace TestSupport {

LockPeer::LockPeer(const QString &program)
{
    m_process.start(program, QStringList());
    m_started = m_process.waitForStarted(5000);
}

LockPeer::~LockPeer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A stopped peer must be woken to end.
    ::kill(pid_t(m_process.processId()), SIGCONT);
    m_process.write("exit\n");
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

void LockPeer::send(const QString &command)
{
    m_process.write((command + QLatin1Char('\n')).toUtf8());
}

// The 20 seconds apply to each wait for more data, not to the whole line; a peer that has ended
// gives "<no answer>" without that wait.
QString LockPeer::reply()
{
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(20000))
            return QStringLiteral("<no answer>");
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QString LockPeer::ask(const QString &command)
{
    send(command);
    return reply();
}

bool LockPeer::exit()
{
    send(QStringLiteral("exit"));
    return waitForExit();
}

bool LockPeer::waitForExit()
{
    return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

} // namespace TestSupport
