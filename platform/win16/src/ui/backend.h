// The UI backends behind the dialog manager and MessageBox: headless, script,
// tty and gui. The window manager owns all state (windows, controls, texts,
// focus, selection); a backend only shows it and feeds user input back
// through the DialogDriver.
#pragma once

#include "win16/ui.h"
#include "win16/windows.h"

#include <memory>
#include <string>
#include <vector>

struct pollfd;

namespace win16::detail {

class UiBackend {
public:
    virtual ~UiBackend() = default;

    // A message box; returns the answer (IDOK, IDCANCEL, ...).
    virtual int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) = 0;
    virtual void Beep(UINT type) = 0;
    virtual void CursorChanged(HCURSOR /*cursor*/) {}

    // A dialog has handled its initial messages and is about to wait for the
    // first time; called before a queued handler acts on it.
    virtual void DialogShown(HWND /*dialog*/) {}
    // The dialog runs, and nothing is queued for it or its task. Headless and
    // script end it here (as Escape would); tty and gui draw it and return,
    // and the loop then waits for their input.
    virtual void DialogIdle(HWND dialog) = 0;
    // Something visible changed (text, enabled state, focus, selection).
    virtual void Changed() {}
    // A job is running (the hourglass): the tty draws a busy sign, the gui
    // the busy cursor and a window with a Stop button.
    virtual void Busy(bool /*busy*/) {}

    // The message loop's one wait: before it sleeps, the backend adds the
    // descriptors that its input arrives on and may shorten the timeout
    // (milliseconds, -1 for none); after the wait, ready or not, it gets
    // those descriptors back with their events and takes its input.
    virtual void PrepareInputWait(std::vector<pollfd>& /*descriptors*/, int& /*timeoutMs*/) {}
    virtual void TakeInput(const pollfd* /*descriptors*/, std::size_t /*count*/) {}
};

UiBackend& Backend();
std::unique_ptr<UiBackend> MakeHeadlessBackend();
std::unique_ptr<UiBackend> MakeScriptBackend();
// The plugin backends (plugin_loader.cpp); null when the plugin cannot
// serve, and `failure` then says why.
std::unique_ptr<UiBackend> MakeTtyBackend();
std::unique_ptr<UiBackend> MakeGuiBackend(std::string& failure);

}  // namespace win16::detail
