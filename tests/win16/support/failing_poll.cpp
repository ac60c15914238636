// The test program's poll(2): the C library's, or a failure while a
// FailingPoll lives.
#include "win16/support/failing_poll.h"

#include <dlfcn.h>
#include <poll.h>

#include <atomic>
#include <cerrno>

namespace win16_kernel_test {
namespace {

std::atomic<int> g_error{0};
std::atomic<unsigned> g_failures{0};

}  // namespace

FailingPoll::FailingPoll(int error)
{
    g_error = error;
}

FailingPoll::~FailingPoll()
{
    g_error = 0;
}

unsigned FailingPoll::Failures()
{
    return g_failures;
}

}  // namespace win16_kernel_test

extern "C" int poll(pollfd* descriptors, nfds_t count, int timeoutMs)
{
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const auto next = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    if (const int error = win16_kernel_test::g_error) {
        ++win16_kernel_test::g_failures;
        errno = error;
        return -1;
    }
    return next(descriptors, count, timeoutMs);
}
