// The terminal UI is a shared object of its own (libwin16tty.so), so that
// only a run that shows the terminal UI loads curses. This is what the layer
// and that object agree on: the entry that the layer looks up after loading
// it, and the table of the layer's inner calls that the entry receives,
// since libwin16.so exports none of them.
#pragma once

#include "ui/backend.h"
#include "user/windows_view.h"

#include <vector>

namespace win16::detail {

// Raised whenever the table or the backend interface changes, so that a
// terminal UI of another build is refused instead of called wrongly.
inline constexpr int kTtyPluginVersion = 1;

struct TtyLayerCalls {
    std::vector<view::DialogView> (*openDialogs)();
    int (*screenWidthDlu)();
    int (*screenHeightDlu)();
    void (*postKey)(UINT virtualKey, bool shift);
    void (*postCharacter)(char character);
    bool (*dialogRunning)(HWND dialog);
    const std::vector<HWND>& (*modalDialogs)();
    HWND (*firstTabStop)(HWND dialog);
    bool (*isWithin)(HWND ancestor, HWND window);
    UiBackend* (*makeHeadlessBackend)();
};

// The entry of libwin16tty.so. Returns the tty backend, or null when the
// terminal UI cannot serve (no terminal: it has said why on standard error).
// The backend is deleted by the layer; the object stays loaded.
// Inside libwin16tty.so: the tty backend, or null without a terminal.
std::unique_ptr<UiBackend> MakeTerminalBackend();

using TtyPluginEntry = UiBackend* (*)(int version, const TtyLayerCalls* layer);
inline constexpr char kTtyPluginEntry[] = "Win16MakeTtyBackend";

}  // namespace win16::detail
