// EndWithHost: PR_SET_PDEATHSIG, and a SIGTERM handler that passes the signal
// on to the launcher's own process group.
//
// The group is only signalled when the launcher leads it: run from a shell
// without a group of its own, the group is the shell's job, which is not the
// launcher's to end. A host that died before the launcher got this far is
// seen as a parent that changed; one that died before main ran is not (the
// parent is the reaper then), a window of the fork and exec alone.
#include "hostdeath.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace pgpkw::launcher {

namespace {

// Async-signal-safe calls only. SA_RESETHAND has made the default action
// current again, so the signal, sent to the group or to the launcher alone,
// ends the launcher once the handler returns.
void PassOnAndEnd(int signal)
{
    if (::getpgrp() == ::getpid())
        ::kill(0, signal);
    else
        ::raise(signal);
}

}  // namespace

void EndWithHost()
{
    pid_t host = ::getppid();
    struct sigaction passOn {};
    passOn.sa_handler = PassOnAndEnd;
    passOn.sa_flags = SA_RESETHAND;
    sigemptyset(&passOn.sa_mask);
    if (::sigaction(SIGTERM, &passOn, nullptr) != 0)
        return;
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0) == 0 && ::getppid() != host)
        PassOnAndEnd(SIGTERM);
}

}  // namespace pgpkw::launcher
