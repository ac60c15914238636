// The layer's inner calls as a UI plugin (the terminal UI, the desktop UI)
// makes them, through the table that the layer hands over when it loads the
// plugin.
#include "ui/plugin/plugin_layer.h"

namespace win16 {

namespace {

const detail::UiLayerCalls* g_layer = nullptr;

}  // namespace

namespace view {

std::vector<DialogView> OpenDialogs()
{
    return g_layer->openDialogs();
}

std::optional<DialogView> ViewOfDialog(HWND dialog)
{
    return g_layer->viewOfDialog(dialog);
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

void EndIdleDialog(HWND dialog)
{
    g_layer->endIdleDialog(dialog);
}

bool AnyDialogRunning()
{
    return g_layer->anyDialogRunning();
}

bool IsWithin(HWND ancestor, HWND window)
{
    return g_layer->isWithin(ancestor, window);
}

void FocusFirstTabStop(HWND dialog)
{
    g_layer->focusFirstTabStop(dialog);
}

void SetScreenSize(int cx, int cy)
{
    g_layer->setScreenSize(cx, cy);
}

void SetDialogBaseUnits(BaseUnits units)
{
    g_layer->setDialogBaseUnits(units);
}

void WaitForSources()
{
    g_layer->waitForSources();
}

}  // namespace view

namespace detail {

std::unique_ptr<UiBackend> MakeHeadlessBackend()
{
    return std::unique_ptr<UiBackend>(g_layer->makeHeadlessBackend());
}

bool AcceptLayer(int version, const UiLayerCalls* layer)
{
    if (version != kUiPluginVersion)
        return false;
    g_layer = layer;
    return true;
}

}  // namespace detail

}  // namespace win16
