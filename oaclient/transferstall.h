#pragma once

// The window over which a transfer must keep RequestPolicy::minimumBytesPerSecond(); a
// transfer during which no byte moves for a window fails all the more. One value for every
// upload and download of the process; tests shorten it.
namespace TransferStall {

int timeoutMs();
void setTimeoutMs(int ms);

} // namespace TransferStall
