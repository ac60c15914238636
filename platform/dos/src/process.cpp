// EndWithParent: PR_SET_PDEATHSIG, and a SIGTERM handler that passes the
// signal on to the program's own process group; ForbidDumps: PR_SET_DUMPABLE.
//
// The group is only signalled when the program leads it: run from a shell
// without a group of its own, the group is the shell's job, which is not the
// program's to end. A parent that died before the program got this far is
// seen as a parent that changed; one that died before main ran is not (the
// parent is the reaper then), a window of the fork and exec alone.
#include "dos/process.h"

#include "syscall.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace pgpkw::dos {

namespace {

// Async-signal-safe calls only. SA_RESETHAND has made the default action
// current again, so the signal, sent to the group or to the program alone,
// ends the program once the handler returns.
void PassOnAndEnd(int signal)
{
    if (::getpgrp() == ::getpid())
        ::kill(0, signal);
    else
        ::raise(signal);
}

}  // namespace

Result<void> EndWithParent()
{
    pid_t parent = ::getppid();
    struct sigaction passOn {};
    passOn.sa_handler = PassOnAndEnd;
    passOn.sa_flags = SA_RESETHAND;
    sigemptyset(&passOn.sa_mask);
    if (::sigaction(SIGTERM, &passOn, nullptr) != 0)
        return LastError();
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0) != 0)
        return LastError();
    if (::getppid() != parent)
        PassOnAndEnd(SIGTERM);
    return {};
}

Result<void> ForbidDumps()
{
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return LastError();
    return {};
}

}  // namespace pgpkw::dos
