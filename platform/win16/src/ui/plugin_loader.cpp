// MakeTtyBackend and MakeGuiBackend: load the terminal UI (libwin16tty.so)
// or the desktop UI (libwin16gui.so) beside libwin16.so, the first time that
// UI is selected. A terminal UI that is missing or cannot be loaded leaves
// the headless UI in charge, with a word on standard error, as a terminal
// that curses refuses does; for the desktop UI the caller hears why.
#include "ui/plugin.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace win16::detail {

namespace {

UiBackend* NewHeadlessBackend()
{
    return MakeHeadlessBackend().release();
}

const UiLayerCalls kLayerCalls{
    .openDialogs = view::OpenDialogs,
    .screenWidthDlu = view::ScreenWidthDlu,
    .screenHeightDlu = view::ScreenHeightDlu,
    .postKey = view::PostKey,
    .postCharacter = view::PostCharacter,
    .anyDialogRunning = view::AnyDialogRunning,
    .isWithin = view::IsWithin,
    .focusFirstTabStop = view::FocusFirstTabStop,
    .makeHeadlessBackend = NewHeadlessBackend,
    .waitForSources = view::WaitForSources,
    .setScreenSize = view::SetScreenSize,
    .setDialogBaseUnits = view::SetDialogBaseUnits,
    .viewOfDialog = view::ViewOfDialog,
    .endIdleDialog = view::EndIdleDialog,
};

// The folder that this libwin16.so was loaded from, with a trailing slash;
// empty when it cannot be told (then no search path may pick a stranger).
std::string LayerFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LayerFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A plugin's entry, or why it cannot be had.
struct Plugin {
    UiPluginEntry entry = nullptr;
    std::string failure;
};

Plugin LoadPlugin(const char* fileName, const char* entryName)
{
    const std::string folder = LayerFolder();
    if (folder.empty())
        return {nullptr, "the folder of libwin16.so is unknown"};
    const std::string path = folder + fileName;
    // Loaded for good: the backend's code must outlive every backend object.
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        const char* error = dlerror();
        return {nullptr, error != nullptr ? error : path};
    }
    auto entry = reinterpret_cast<UiPluginEntry>(dlsym(plugin, entryName));
    if (entry == nullptr) {
        dlclose(plugin);
        return {nullptr, path + " has no " + entryName};
    }
    return {entry, {}};
}

}  // namespace

std::unique_ptr<UiBackend> MakeTtyBackend()
{
    static const Plugin plugin = LoadPlugin(WIN16_TTY_BACKEND, kTtyPluginEntry);
    if (plugin.entry == nullptr) {
        std::fprintf(stderr, "%s: the terminal UI cannot be loaded (%s); using the headless UI\n",
                     program_invocation_short_name, plugin.failure.c_str());
        return MakeHeadlessBackend();
    }
    // Null when there is no terminal; the terminal UI has said so.
    char failure[kFailureSize] = "";
    UiBackend* tty = plugin.entry(kUiPluginVersion, &kLayerCalls, failure);
    if (tty == nullptr)
        return MakeHeadlessBackend();
    return std::unique_ptr<UiBackend>(tty);
}

std::unique_ptr<UiBackend> MakeGuiBackend(std::string& failure)
{
    static const Plugin plugin = LoadPlugin(WIN16_GUI_BACKEND, kGuiPluginEntry);
    if (plugin.entry == nullptr) {
        failure = "the desktop UI cannot be loaded (" + plugin.failure + ")";
        return nullptr;
    }
    char why[kFailureSize] = "";
    UiBackend* gui = plugin.entry(kUiPluginVersion, &kLayerCalls, why);
    if (gui == nullptr)
        failure = why;
    return std::unique_ptr<UiBackend>(gui);
}

}  // namespace win16::detail
