// test::Reset: every module of the layer back to its defaults, so that one
// test case starts where the last began.
#include "kernel/kernel.h"
#include "user/user.h"
#include "win16/testctl.h"

namespace win16::test {

void Reset()
{
    // Child tasks first: ending them destroys their windows through the
    // window manager, which is then reset itself.
    detail::ResetTasks();
    detail::ResetSystemFacts();
    detail::ResetHeap();
    detail::ResetDosPool();
    detail::ResetCtl3d();
    detail::ResetWindowManager();
}

}  // namespace win16::test
