// The library's entry and exit: InitLibrary runs the start-up when Windows
// loads the library into the host's task, WEP undoes it when Windows frees it.
#include "job/argcheck.h"
#include "text/copywhole.h"
#include "pgpkw/exports.h"
#include "exports/globals.h"
#include "files/fileerror.h"
#include "files/pathclass.h"
#include "text/text.h"
#include "dos/paths.h"
#include "exports/settings.h"
#include "exports/startup.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pgpkw {

namespace {

constexpr char kInsufficientResources[] =
    "Insufficient memory or system resources!\r\n(Close an application and try again.)";
constexpr char kPgpNotFound[] = "PGP executable not found!";
constexpr char kTempNotSet[] = "TEMP environment variable not set properly!";

constexpr UINT kMinimumFreeResources = 12;  // percent; 12 itself is enough
constexpr std::size_t kHeapProbe = 16000;
constexpr DWORD kDosMemoryProbe = 1024;

// Before FORMINIT there is no host window to own the box.
void ShowStartupFailure(const char* text)
{
    MessageBox(0, text, kBoxCaption, MB_OK | MB_ICONSTOP);
}

// CTL3D knows Windows 3.10 to 3.94.
bool Ctl3dSupported(DWORD version)
{
    BYTE major = LOBYTE(LOWORD(version));
    BYTE minor = HIBYTE(LOWORD(version));
    return major == 3 && minor >= 10 && minor < 95;
}

void RegisterCtl3d(HINSTANCE instance)
{
    if (!Ctl3dSupported(GetVersion()))
        return;
    g_state.ctl3dRegistered = Ctl3dRegister(instance);
    if (g_state.ctl3dRegistered)
        Ctl3dAutoSubclass(instance);
}

// The library directory (a full path without trailing separator, as the run
// time's full-path call gives it) and the settings file beside the library.
// A path that does not fit is left empty rather than cut into another name:
// the settings then keep their defaults, and the launcher runs in the host's
// current directory.
void LocateLibraryFiles(HINSTANCE instance, dos::PathBuffer settingsPath)
{
    char moduleName[dos::kPathSize] = {};
    GetModuleFileName(instance, moduleName, sizeof moduleName);
    dos::PathParts parts;
    dos::SplitPath(moduleName, parts);
    std::string directory = std::string(parts.drive) + parts.directory;

    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(directory.empty() ? "." : directory, error);
    std::string fullText = full.lexically_normal().string();
    while (fullText.size() > 1 && fullText.back() == '/')
        fullText.pop_back();
    CopyWhole(g_state.libraryDirectory, fullText);
    CopyWhole(settingsPath, directory + "PGPKW.INI");
}

bool StartUp(HINSTANCE instance)
{
    if (!CheckResources()) {
        ShowStartupFailure(kInsufficientResources);
        return false;
    }
    RegisterCtl3d(instance);

    char settingsPath[dos::kPathSize];
    LocateLibraryFiles(instance, settingsPath);
    ReadSettings(g_state.settings, settingsPath);

    if (FindPgpExecutable(g_state.pgpPath) == nullptr) {
        ShowStartupFailure(kPgpNotFound);
        return false;
    }
    if (FindTempDirectory(g_state.tempDirectory) == nullptr) {
        ShowStartupFailure(kTempNotSet);
        return false;
    }
    if (std::optional<std::string> problem = ReadDefaultKey(g_state.defaultKey)) {
        ShowStartupFailure(problem->c_str());
        return false;
    }
    return true;
}

}  // namespace

const char* FindTempDirectory(dos::PathBuffer buffer)
{
    for (const char* name : {"TEMP", "TMP"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || ClassifyPath(value) != PathClass::Directory)
            continue;
        std::error_code error;
        // Not normalised: ".." after a symbolic link is not the folder above.
        std::string full = std::filesystem::absolute(value, error).string();
        while (full.size() > 1 && full.back() == '/')
            full.pop_back();
        if (error || !CopyWhole(buffer, full))
            continue;
        return buffer.data();
    }
    return nullptr;
}

std::optional<std::string> ReadDefaultKey(DefaultKeyBuffer key)
{
    const char* value = std::getenv("PGPKWKEY");
    if (value == nullptr)
        return std::nullopt;
    // The key goes behind every recipient text onto PGP's command line.
    if (std::optional<std::string> problem = TextProblem({"PGPKWKEY", value, TextRule::Argument}))
        return problem;
    // Cut, as PGPKWKEY has always been, to what its buffer holds quoted.
    lstrcpyn(key.data(), value, static_cast<int>(kDefaultKeyLength + 1));
    QuoteIfSpaced(key.data());
    return std::nullopt;
}

bool CheckResources()
{
    for (UINT kind : {GFSR_SYSTEMRESOURCES, GFSR_GDIRESOURCES, GFSR_USERRESOURCES})
        if (GetFreeSystemResources(kind) < kMinimumFreeResources)
            return false;
    void* probe = _fmalloc(kHeapProbe);
    if (probe == nullptr)
        return false;
    _ffree(probe);
    DWORD dosBlock = GlobalDosAlloc(kDosMemoryProbe);
    if (LOWORD(dosBlock) == 0)
        return false;
    GlobalDosFree(LOWORD(dosBlock));
    return true;
}

}  // namespace pgpkw

using pgpkw::g_state;

int InitLibrary(HINSTANCE instance, WORD /*dataSegment*/, WORD heapSize, LPSTR /*commandLine*/)
{
    if (heapSize != 0)
        UnlockSegment(static_cast<WORD>(-1));
    if (g_state.instance != 0)
        return 1;
    if (!pgpkw::StartUp(instance)) {
        // The load is refused and WEP will not run: leave CTL3D as it was.
        if (g_state.ctl3dRegistered)
            Ctl3dUnregister(instance);
        g_state = pgpkw::LibraryState{};
        return 0;
    }
    g_state.instance = instance;
    return 1;
}

int WEP(int /*exitType*/)
{
    if (g_state.ctl3dRegistered)
        Ctl3dUnregister(g_state.instance);
    // What the run time's clean-up did to the data segment: nothing of this
    // load is left for a later one.
    g_state = pgpkw::LibraryState{};
    return 1;
}
