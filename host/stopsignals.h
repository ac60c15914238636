// SIGINT, SIGTERM and SIGHUP end kwhost's run instead of killing it where it
// stands: the Windows layer ends the launcher and PGP and quits the message
// loop, the library goes its failure path (no temp file left, no output
// claimed), and kwhost ends as the signal would have ended it.
#pragma once

namespace kwhost {

class StopOnSignals {
public:
    // Installs the handlers; the old ones come back with the object's end.
    StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
    ~StopOnSignals();

    // The signal that asked to stop, or 0.
    static int Signal();
};

// After everything of the run is cleaned up: when a signal asked to stop,
// ends the process by that signal (so that a shell sees it), or, should that
// not end it, returns 128 + the signal; else returns `status`.
int ExitStatus(int status);

}  // namespace kwhost
