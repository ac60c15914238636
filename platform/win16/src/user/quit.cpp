// Quit requests from signal handlers: a self-pipe whose read end the message
// queue polls beside its other sources (queue.cpp). Servicing a request ends
// the child tasks (tasks.cpp) and posts WM_QUIT.
#include "kernel/kernel.h"
#include "user/queue.h"
#include "win16/quit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace win16::detail {
namespace {

// Written once, before any handler may read them.
volatile sig_atomic_t g_readEnd = -1;
volatile sig_atomic_t g_writeEnd = -1;

}  // namespace

int QuitRequestDescriptor()
{
    return g_readEnd;
}

void ServiceQuitRequests()
{
    char drained[64];
    bool requested = false;
    while (::read(g_readEnd, drained, sizeof drained) > 0)
        requested = true;
    if (!requested)
        return;
    EndChildTasks();
    PostQuitMessage(0);
}

}  // namespace win16::detail

namespace win16 {

bool EnableQuitRequests()
{
    if (detail::g_readEnd >= 0)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    detail::g_readEnd = ends[0];
    detail::g_writeEnd = ends[1];
    return true;
}

void RequestQuit() noexcept
{
    if (detail::g_writeEnd < 0)
        return;
    int saved = errno;
    // A full pipe already holds a request.
    [[maybe_unused]] ssize_t written = ::write(detail::g_writeEnd, "q", 1);
    errno = saved;
}

}  // namespace win16
