// FORMINIT: the host's first call, with its interface version and its window.
#include "pgpkw/exports.h"
#include "exports/globals.h"
#include "files/fileerror.h"

namespace {

constexpr char kHostTooNew[] =
    "You need an updated version of the PGP interfaceto work with this version of Quillpost!";
constexpr BYTE kHighestHostMajorVersion = 1;

}  // namespace

std::int16_t FORMINIT(WORD version, WORD /*unused*/, HWND hostWindow, LPCSTR /*options*/, WORD* result,
                      DWORD /*reserved*/)
{
    if (HIBYTE(version) > kHighestHostMajorVersion) {
        MessageBox(0, kHostTooNew, pgpkw::kBoxCaption, MB_OK | MB_ICONSTOP);
        return 0;
    }
    pgpkw::g_state.hostWindow = hostWindow;
    if (result != nullptr)
        *result = 0;
    return 1;
}
