/*
 * Ends a process while blocking the caller: up to graceMs for a voluntary end, then at most five
 * seconds more after the kill.
 */
#include "tests/support/endprocess.h"

#include <QProcess>

namespace TestSupport {

void endProcess(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace TestSupport
