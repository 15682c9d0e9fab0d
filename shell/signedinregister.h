#pragma once

#include <QSharedMemory>
#include <QString>

// The register of the users signed in by this user's client processes: a shared memory
// segment of 1000 bytes holding "----name" entries as GB2312 text, ending in a zero byte.
// The segment, its key file and the table that guards it live in the user's own folder of
// the runtime location (mode 0700, nothing in it followed through a link), so each desktop
// user has a register of their own and no other user can reach or plant anything in it.
// Every access holds the table's lock, shared by the user's client processes, across its
// whole read-change-write, waiting for it a bounded time: a hung peer makes the access fail
// (and be logged) rather than freeze the window. An entry of a process that has ended is
// dropped at the next access.
//
// Each object keeps its own handle on the segment; the handle stays attached after a
// write, so the register lives while a client that wrote to it runs.
class SignedInRegister
{
public:
    SignedInRegister();

    static QString key();
    // The user's folder with the register's key file and table.
    static QString folder();
    // Longest wait for the lock of the user's client processes.
    static int lockWaitMs();

    void store(const QString &struser);
    void remove(const QString &struser);
    QString read();
    bool find(const QString &struser);

private:
    // Points the handle at the segment of the current folder; false when that folder is
    // unusable.
    bool useSegment();

    QSharedMemory m_segment;
};
