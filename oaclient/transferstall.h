#pragma once

// How long a transfer may go without a byte moving before it is ended as stalled. One
// value for every upload and download of the process; tests shorten it.
namespace TransferStall {

int timeoutMs();
void setTimeoutMs(int ms);

} // namespace TransferStall
