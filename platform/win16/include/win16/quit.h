// Ending the host's run from outside the message loop: a signal handler (the
// user's Ctrl-C, a SIGTERM or SIGHUP) asks, and the next GetMessage,
// PeekMessage or modal loop ends every program that ShellExecute started and
// posts WM_QUIT, so that a job runner's wait and a modal dialog end as they
// would when Windows closes.
#pragma once

#include "win16/windows.h"

namespace win16 {

// Sets up the pipe that RequestQuit writes to; call it before installing a
// handler that calls RequestQuit. Returns false when no pipe could be made.
WIN16_CXX_API bool EnableQuitRequests();

// Async-signal-safe: writes one byte to the pipe that the message loop
// watches, and nothing else. The first request for a running child task
// sends SIGTERM to its process group (the program and whatever it started);
// a later one sends SIGKILL. A task's group that outlives the program itself
// is killed when the program is collected.
WIN16_CXX_API void RequestQuit() noexcept;

}  // namespace win16
