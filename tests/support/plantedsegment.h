#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace TestSupport {

// Puts a System V segment on the key that the register of signed-in users reads from its
// key file (an empty one, as a client built on QSharedMemory makes it: ftok's key), as a
// client that was killed or another user would leave it: size bytes starting with text, no
// process attached, owned by owner and made by creator (a child process of that user makes
// it). The key file is made anew. Returns the segment's id, or -1.
int plantSegment(const QString &keyFile, int size, const QByteArray &text, uid_t owner,
                 uid_t creator);
// Whether the segment of that id still exists.
bool segmentExists(int id);
void removeSegment(int id);

} // namespace TestSupport
