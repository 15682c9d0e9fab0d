#pragma once

#include "shell/registersegment.h"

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
// When the register cannot be read (its lock stays taken, its folder, key file or table is
// not this user's own, a segment of another user sits on its key) nothing is assumed:
// look() and claim() say Unknown, and the caller must not take that for "not signed in".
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

    enum class Presence { Absent, Present, Unknown };
    enum class Claim { Stored, Taken, Unknown };

    // Each false (nothing written) when the register cannot be written.
    bool store(const QString &struser);
    bool remove(const QString &struser);
    // The register text; empty also when it cannot be read.
    QString read();
    // Whether the user has an entry; false for an empty name and when it cannot be told.
    bool find(const QString &struser);
    // Whether the user has an entry; Absent for an empty name.
    Presence look(const QString &struser);
    // Stores the user unless an entry of the name is there, in one access, so two clients
    // signing the same user in at once never both succeed.
    Claim claim(const QString &struser);

private:
    // Points the handle at the segment of the current folder; false when that folder is
    // unusable.
    bool useSegment();
    // With the lock held and the segment chosen: the register's text; false when it
    // cannot be read. A handle not attached before is detached again.
    bool readLocked(QString *text);
    bool storeLocked(const QString &struser);

    RegisterSegment m_segment;
};
