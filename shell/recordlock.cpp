/*
 * Takes a QLockFile by short tries until it is held, cannot be created or the wait runs out,
 * removing locks left by ended processes.
 */
#include "shell/recordlock.h"

#include "platform/processstate.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QLockFile>
#include <QSysInfo>

namespace RecordLock {

int momentMs()
{
    return 25;
}

int exitWaitMs()
{
    return 10000;
}

bool acquire(QLockFile &lock, int iWaitMs)
{
    // A write holds its lock for milliseconds.
    lock.setStaleLockTime(30000);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int left = int(qMax<qint64>(0, iWaitMs - waited.elapsed()));
        // Tries of at most 50 ms let the holder be checked again during a long wait; even a wait
        // of 0 gets one try.
        if (lock.tryLock(qMin(left, 50)))
            return true;
        if (lock.error() != QLockFile::LockFailedError) {
            qDebug() << "记录文件锁无法创建" << lock.error();
            return false;
        }
        qint64 pid = 0;
        QString host;
        QString application;
        // A process id is meaningful only on its own machine, so another host's lock is left
        // alone.
        if (lock.getLockInfo(&pid, &host, &application) &&
            (host.isEmpty() || host == QSysInfo::machineHostName()) &&
            !Platform::ProcessState::isRunning(pid)) {
            qDebug() << "记录文件锁的进程已结束，锁被移除" << pid;
            lock.removeStaleLockFile();
            continue;
        }
        if (waited.elapsed() >= iWaitMs)
            return false;
    }
}

} // namespace RecordLock
