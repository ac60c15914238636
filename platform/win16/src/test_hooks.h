// What the layer lets its test library (platform/win16/testing) set, read and
// reset. Declared here alone and hidden in every build: only code linked into
// libwin16.so can call them, and only the test build links anything that
// does. The test library's controls are made of these.
#pragma once

#include "win16/windows.h"

#include <cstddef>

namespace win16::detail {

// ---- KERNEL -------------------------------------------------------------------
// GetVersion's Windows version instead of 3.10 (kernel_system.cpp).
void SetWindowsVersion(BYTE major, BYTE minor);
// GetFreeSystemResources's percentage for one kind (GFSR_*) instead of 90.
void SetFreeResourcePercent(UINT kind, UINT percent);
// _fmalloc fails every request of at least this many bytes; 0: none
// (heap.cpp).
void FailHeapFromSize(std::size_t minimumSize);
// GlobalDosAlloc fails every request while set (heap_dos.cpp).
void FailDosPool(bool fail);
// GetCurrentTask's identifier instead of the one from the pid; 0: the pid's
// again (tasks.cpp).
void OverrideCurrentTask(HTASK task);
// The data segment's lock count of the module with this instance, or -1
// when there is none (loader.cpp).
int SegmentLocks(HINSTANCE instance);

// ---- CTL3D (ctl3d.cpp) ----------------------------------------------------------
struct Ctl3dClientState {
    bool registered = false;
    bool autoSubclass = false;
};
Ctl3dClientState Ctl3dClient(HINSTANCE instance);
// How often registering and unregistering were asked for since the reset.
unsigned Ctl3dRegisterRequests();
unsigned Ctl3dUnregisterRequests();

// ---- back to the defaults ---------------------------------------------------------
void ResetSystemFacts();  // kernel_system.cpp
void ResetHeap();         // heap.cpp
void ResetDosPool();      // heap_dos.cpp
void ResetTasks();        // tasks.cpp: ends and reaps every child task
void ResetCtl3d();        // ctl3d.cpp
// USER (windows.cpp): an empty queue, no task windows, the default screen and
// cursor, no queued dialog handlers or box answers, cleared UI records. The
// caller's own windows stay.
void ResetWindowManager();

}  // namespace win16::detail
