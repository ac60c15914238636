// Instance handles: one counter for modules (LoadLibrary) and tasks
// (ShellExecute), so that no two live instances share a handle.
#include "kernel/kernel.h"

#include <set>

namespace win16::detail {
namespace {

// Above 32, so that no handle reads as one of the error results that
// LoadLibrary and ShellExecute return instead of an instance.
constexpr HINSTANCE kFirstInstance = 0x0100;

std::set<HINSTANCE> g_live;
HINSTANCE g_next = kFirstInstance;

}  // namespace

// The next free handle, going round past 0xFFFF; 0 when every one is taken.
HINSTANCE NewInstanceHandle()
{
    for (unsigned tried = 0; tried <= 0xFFFFu - kFirstInstance; ++tried) {
        const HINSTANCE candidate = g_next;
        g_next = g_next == 0xFFFF ? kFirstInstance : static_cast<HINSTANCE>(g_next + 1);
        if (g_live.insert(candidate).second)
            return candidate;
    }
    return 0;
}

void ReleaseInstanceHandle(HINSTANCE instance)
{
    g_live.erase(instance);
}

}  // namespace win16::detail
