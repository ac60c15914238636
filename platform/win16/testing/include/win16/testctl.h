// Test controls: what a test must be able to set of the system, and to reset
// between cases. Only the test build of libwin16.so (build/tests/lib) exports
// them; the shipped one keeps them local. Nothing here is used by the library.
#pragma once

#include "win16/windows.h"

namespace win16::test {

// GetVersion: 3.10 unless set.
WIN16_CXX_API void SetVersion(BYTE major, BYTE minor);
// GetFreeSystemResources: the free percentage for one kind (GFSR_*); 90 unless set.
WIN16_CXX_API void SetFreeResources(UINT kind, UINT percent);
// _fmalloc fails for every request of at least `minimumSize` bytes while set;
// 0 turns it off.
WIN16_CXX_API void FailHeapAllocations(std::size_t minimumSize);
// GlobalDosAlloc fails while set.
WIN16_CXX_API void FailDosAllocations(bool fail);
// GetCurrentTask returns this identifier; 0 restores the layer's own.
WIN16_CXX_API void SetCurrentTaskId(HTASK task);
// GetSystemMetrics(SM_CXSCREEN / SM_CYSCREEN), in pixels; 640 x 480 unless set.
WIN16_CXX_API void SetScreenSize(int cx, int cy);
// What a test can observe of the layer's KERNEL and CTL3D state.
// CTL3D: whether the instance has registered, and has asked for every dialog
// to get the 3-D look; how often registering and unregistering were asked
// for since the last Reset (successful or not).
WIN16_CXX_API bool Ctl3dRegistered(HINSTANCE instance);
WIN16_CXX_API bool Ctl3dAutoSubclassed(HINSTANCE instance);
WIN16_CXX_API unsigned Ctl3dRegisterCalls();
WIN16_CXX_API unsigned Ctl3dUnregisterCalls();
// The lock count of a loaded module's data segment (1 after loading, until
// UnlockSegment takes it off); -1 when no module has this instance.
WIN16_CXX_API int SegmentLockCount(HINSTANCE instance);
// The dialog template with this number among the module's resources, or null.
WIN16_CXX_API const DLGTEMPLATE16* ModuleDialogTemplate(HINSTANCE instance, WORD id);

// Back to the defaults above, with an empty queue, no windows but the
// caller's, and cleared UI records; child tasks still running are killed and
// collected, the DOS pool is empty again and CTL3D has no clients. Loaded
// modules stay loaded.
WIN16_CXX_API void Reset();

}  // namespace win16::test
