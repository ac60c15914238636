// System facts: the Windows version and the free system resources, each as
// the system reports it unless the test library sets it.
#include "kernel/kernel.h"
#include "test_hooks.h"

#include <array>
#include <optional>

namespace win16::detail {
namespace {

struct Version {
    BYTE major;
    BYTE minor;
};

constexpr Version kDefaultVersion{3, 10};
// The DOS version in GetVersion's high word: 6.22, major in the high byte.
constexpr WORD kDosVersion = 0x0616;
constexpr UINT kDefaultFreePercent = 90;
constexpr std::size_t kResourceKinds = 3;

std::optional<Version> g_versionOverride;
std::array<UINT, kResourceKinds> g_freePercent{kDefaultFreePercent, kDefaultFreePercent, kDefaultFreePercent};

}  // namespace

void SetWindowsVersion(BYTE major, BYTE minor)
{
    g_versionOverride = Version{major, minor};
}

void SetFreeResourcePercent(UINT kind, UINT percent)
{
    if (kind < kResourceKinds)
        g_freePercent[kind] = percent;
}

void ResetSystemFacts()
{
    g_versionOverride.reset();
    g_freePercent.fill(kDefaultFreePercent);
}

}  // namespace win16::detail

using namespace win16::detail;

// GetVersion: low word = Windows version (major in the low byte, minor in the
// high byte), high word = DOS version.
WIN16_API DWORD GetVersion()
{
    const Version version = g_versionOverride.value_or(kDefaultVersion);
    const WORD windows = static_cast<WORD>(version.major | (version.minor << 8));
    return static_cast<DWORD>(windows) | (static_cast<DWORD>(kDosVersion) << 16);
}

// GetFreeSystemResources: the free percentage of the system, GDI or USER
// heap; 0 for an unknown kind.
WIN16_API UINT GetFreeSystemResources(UINT kind)
{
    return kind < kResourceKinds ? g_freePercent[kind] : 0;
}
