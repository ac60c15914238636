// MakeTtyBackend: loads the terminal UI from libwin16tty.so beside
// libwin16.so, the first time the tty UI is selected. A terminal UI that is
// missing or cannot be loaded leaves the headless UI in charge, with a word
// on standard error, as a terminal that curses refuses does.
#include "ui/tty_plugin.h"
#include "user/dialog.h"
#include "user/dialog_keys.h"
#include "user/windows_state.h"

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

const TtyLayerCalls kLayerCalls{
    .openDialogs = view::OpenDialogs,
    .screenWidthDlu = view::ScreenWidthDlu,
    .screenHeightDlu = view::ScreenHeightDlu,
    .postKey = view::PostKey,
    .postCharacter = view::PostCharacter,
    .dialogRunning = DialogRunning,
    .modalDialogs = ModalDialogs,
    .firstTabStop = FirstTabStop,
    .isWithin = IsWithin,
    .makeHeadlessBackend = NewHeadlessBackend,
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

// The terminal UI's entry, or why it cannot be had.
struct TtyPlugin {
    TtyPluginEntry entry = nullptr;
    std::string failure;
};

TtyPlugin LoadTtyPlugin()
{
    const std::string folder = LayerFolder();
    if (folder.empty())
        return {nullptr, "the folder of libwin16.so is unknown"};
    const std::string path = folder + WIN16_TTY_BACKEND;
    // Loaded for good: the backend's code must outlive every backend object.
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        const char* error = dlerror();
        return {nullptr, error != nullptr ? error : path};
    }
    auto entry = reinterpret_cast<TtyPluginEntry>(dlsym(plugin, kTtyPluginEntry));
    if (entry == nullptr) {
        dlclose(plugin);
        return {nullptr, path + " has no " + kTtyPluginEntry};
    }
    return {entry, {}};
}

}  // namespace

std::unique_ptr<UiBackend> MakeTtyBackend()
{
    static const TtyPlugin plugin = LoadTtyPlugin();
    if (plugin.entry == nullptr) {
        std::fprintf(stderr, "%s: the terminal UI cannot be loaded (%s); using the headless UI\n",
                     program_invocation_short_name, plugin.failure.c_str());
        return MakeHeadlessBackend();
    }
    // Null when there is no terminal; the terminal UI has said so.
    UiBackend* tty = plugin.entry(kTtyPluginVersion, &kLayerCalls);
    if (tty == nullptr)
        return MakeHeadlessBackend();
    return std::unique_ptr<UiBackend>(tty);
}

}  // namespace win16::detail
