// Test controls: what a test must be able to set of the system, and to reset
// between cases. Nothing here is used by the library.
#pragma once

#include "windows.h"

namespace win16::test {

// GetVersion: 3.10 unless set (or set by WIN16_VERSION=major.minor).
WIN16_API void SetVersion(BYTE major, BYTE minor);
// GetFreeSystemResources: the free percentage for one kind (GFSR_*); 90 unless set.
WIN16_API void SetFreeResources(UINT kind, UINT percent);
// _fmalloc fails for every request of at least `minimumSize` bytes while set;
// 0 turns it off.
WIN16_API void FailHeapAllocations(std::size_t minimumSize);
// GlobalDosAlloc fails while set.
WIN16_API void FailDosAllocations(bool fail);
// GetCurrentTask returns this identifier; 0 restores the layer's own.
WIN16_API void SetCurrentTaskId(HTASK task);
// GetSystemMetrics(SM_CXSCREEN / SM_CYSCREEN), in pixels; 640 x 480 unless set.
WIN16_API void SetScreenSize(int cx, int cy);
// Back to the defaults above, with an empty queue, no windows but the
// caller's, and cleared UI records.
WIN16_API void Reset();

}  // namespace win16::test
