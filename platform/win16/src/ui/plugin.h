// The terminal UI and the desktop UI are shared objects of their own
// (libwin16tty.so, libwin16gui.so), so that only a run that shows one of
// them loads curses or GTK. This is what the layer and such an object agree
// on: the entry that the layer looks up after loading it, and the table of
// the window view's calls (ui/view.h) and the headless backend's maker that
// the entry receives, since libwin16.so exports none of them.
#pragma once

#include "ui/backend.h"
#include "ui/view.h"

#include <optional>
#include <vector>

namespace win16::detail {

// Raised whenever the table or the backend interface changes, so that a
// plugin of another build is refused instead of called wrongly.
inline constexpr int kUiPluginVersion = 5;

struct UiLayerCalls {
    std::vector<view::DialogView> (*openDialogs)();
    int (*screenWidthDlu)();
    int (*screenHeightDlu)();
    void (*postKey)(UINT virtualKey, bool shift);
    void (*postCharacter)(char character);
    bool (*anyDialogRunning)();
    bool (*isWithin)(HWND ancestor, HWND window);
    void (*focusFirstTabStop)(HWND dialog);
    UiBackend* (*makeHeadlessBackend)();
    void (*waitForSources)();
    void (*setScreenSize)(int cx, int cy);
    void (*setDialogBaseUnits)(view::BaseUnits units);
    std::optional<view::DialogView> (*viewOfDialog)(HWND dialog);
    void (*endIdleDialog)(HWND dialog);
};

// Inside libwin16tty.so: the tty backend, or null without a terminal.
std::unique_ptr<UiBackend> MakeTerminalBackend();
// Inside libwin16gui.so: the gui backend, or null without a display (then
// `failure` says why).
std::unique_ptr<UiBackend> MakeDesktopBackend(std::string& failure);

// The entries of the plugins. Each returns its backend, or null when it
// cannot serve: the tty has said why on standard error, the gui writes why
// into `failure` (a buffer of kFailureSize bytes). The backend is deleted by
// the layer; the object stays loaded.
inline constexpr std::size_t kFailureSize = 256;
using UiPluginEntry = UiBackend* (*)(int version, const UiLayerCalls* layer, char* failure);
inline constexpr char kTtyPluginEntry[] = "Win16MakeTtyBackend";
inline constexpr char kGuiPluginEntry[] = "Win16MakeGuiBackend";

}  // namespace win16::detail
