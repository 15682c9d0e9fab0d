#pragma once

class QProcess;

namespace TestSupport {

// Asks a fixture's process to end (SIGTERM) and kills it when it has not ended after graceMs;
// returns once it is gone. Does nothing to a process that is not running.
void endProcess(QProcess &process, int graceMs = 5000);

} // namespace TestSupport
