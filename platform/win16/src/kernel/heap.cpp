// The run-time far heap: _fmalloc and _ffree over the C heap, with a switch
// for the test library that makes large requests fail as an exhausted heap
// would.
#include "test_hooks.h"

#include <cerrno>
#include <cstdlib>

namespace win16::detail {
namespace {

std::size_t g_failFromSize = 0;  // 0: no request is failed on purpose

}  // namespace

void FailHeapFromSize(std::size_t minimumSize)
{
    g_failFromSize = minimumSize;
}

void ResetHeap()
{
    g_failFromSize = 0;
}

}  // namespace win16::detail

using namespace win16::detail;

// _fmalloc: a block of at least `size` bytes, or null. A request of 0 bytes
// still gets a block of its own, as the run time's heap gave one.
WIN16_API void* _fmalloc(std::size_t size)
{
    if (g_failFromSize != 0 && size >= g_failFromSize) {
        errno = ENOMEM;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

// _ffree: gives a block of _fmalloc back; null is ignored.
WIN16_API void _ffree(void* block)
{
    std::free(block);
}
