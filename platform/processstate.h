#pragma once

#include <QtGlobal>

namespace Platform {
namespace ProcessState {

// Whether a process of that id runs on this machine. One that has ended but was not yet
// reaped by its parent (a zombie) does not run: it holds nothing any more.
bool isRunning(qint64 pid);

} // namespace ProcessState
} // namespace Platform
