// The layer's inner calls as the terminal UI makes them, through the table
// that the layer hands over when it loads libwin16tty.so, and the entry that
// it looks up.
#include "ui/tty_plugin.h"
#include "user/dialog.h"
#include "user/dialog_keys.h"
#include "user/windows_state.h"

#include <cerrno>
#include <cstdio>

namespace win16 {

namespace {

const detail::TtyLayerCalls* g_layer = nullptr;

}  // namespace

namespace view {

std::vector<DialogView> OpenDialogs()
{
    return g_layer->openDialogs();
}

int ScreenWidthDlu()
{
    return g_layer->screenWidthDlu();
}

int ScreenHeightDlu()
{
    return g_layer->screenHeightDlu();
}

void PostKey(UINT virtualKey, bool shift)
{
    g_layer->postKey(virtualKey, shift);
}

void PostCharacter(char character)
{
    g_layer->postCharacter(character);
}

}  // namespace view

namespace detail {

bool DialogRunning(HWND dialog)
{
    return g_layer->dialogRunning(dialog);
}

const std::vector<HWND>& ModalDialogs()
{
    return g_layer->modalDialogs();
}

HWND FirstTabStop(HWND dialog)
{
    return g_layer->firstTabStop(dialog);
}

bool IsWithin(HWND ancestor, HWND window)
{
    return g_layer->isWithin(ancestor, window);
}

std::unique_ptr<UiBackend> MakeHeadlessBackend()
{
    return std::unique_ptr<UiBackend>(g_layer->makeHeadlessBackend());
}

}  // namespace detail

}  // namespace win16

extern "C" __attribute__((visibility("default"))) win16::detail::UiBackend*
Win16MakeTtyBackend(int version, const win16::detail::TtyLayerCalls* layer)
{
    if (version != win16::detail::kTtyPluginVersion) {
        std::fprintf(stderr, "%s: the terminal UI belongs to another build of the layer; using the headless UI\n",
                     program_invocation_short_name);
        return nullptr;
    }
    win16::g_layer = layer;
    return win16::detail::MakeTerminalBackend().release();
}
