#include "platform/processstate.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <signal.h>

namespace Platform {
namespace ProcessState {

bool isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    // The state is the first field after the command name in parentheses.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.read(4096);
    const int end = line.lastIndexOf(')');
    if (end < 0 || end + 2 >= line.size())
        return true;
    const char state = line.at(end + 2);
    return state != 'Z' && state != 'X';
}

} // namespace ProcessState
} // namespace Platform
