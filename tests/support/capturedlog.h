#pragma once

#include <QString>

namespace TestSupport {

// From installLogCapture() on, every message logged from any thread is kept for the test
// to read. The store is never destroyed: worker threads may still log while the process
// exits.
void installLogCapture();
QString capturedLog();
void clearCapturedLog();

} // namespace TestSupport
