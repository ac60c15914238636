// The test controls: each sets, reads or resets the layer's state through the
// hooks that the layer keeps for its test library (src/test_hooks.h). Only
// the test build of libwin16.so compiles this in.
#include "win16/testctl.h"

#include "kernel/kernel.h"
#include "test_hooks.h"
#include "user/windows_state.h"

namespace win16::test {

void SetVersion(BYTE major, BYTE minor)
{
    detail::SetWindowsVersion(major, minor);
}

void SetFreeResources(UINT kind, UINT percent)
{
    detail::SetFreeResourcePercent(kind, percent);
}

void FailHeapAllocations(std::size_t minimumSize)
{
    detail::FailHeapFromSize(minimumSize);
}

void FailDosAllocations(bool fail)
{
    detail::FailDosPool(fail);
}

void SetCurrentTaskId(HTASK task)
{
    detail::OverrideCurrentTask(task);
}

void SetScreenSize(int cx, int cy)
{
    detail::SetScreenSize(cx, cy);
}

bool Ctl3dRegistered(HINSTANCE instance)
{
    return detail::Ctl3dClient(instance).registered;
}

bool Ctl3dAutoSubclassed(HINSTANCE instance)
{
    return detail::Ctl3dClient(instance).autoSubclass;
}

unsigned Ctl3dRegisterCalls()
{
    return detail::Ctl3dRegisterRequests();
}

unsigned Ctl3dUnregisterCalls()
{
    return detail::Ctl3dUnregisterRequests();
}

int SegmentLockCount(HINSTANCE instance)
{
    return detail::SegmentLocks(instance);
}

const DLGTEMPLATE16* ModuleDialogTemplate(HINSTANCE instance, WORD id)
{
    return detail::FindDialogTemplate(instance, id);
}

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
