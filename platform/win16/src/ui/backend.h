// The UI backends behind the dialog manager and MessageBox: headless, script
// and tty. The window manager owns all state (windows, controls, texts,
// focus, selection); a backend only shows it and feeds user input back
// through the DialogDriver.
#pragma once

#include "win16/ui.h"
#include "win16/windows.h"

#include <memory>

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
    // script end it here (as Escape would); tty draws it and returns, and the
    // loop then waits for InputDescriptor().
    virtual void DialogIdle(HWND dialog) = 0;
    // Something visible changed (text, enabled state, focus, selection).
    virtual void Changed() {}
    // A job is running (the hourglass): the tty draws a busy sign.
    virtual void Busy(bool /*busy*/) {}

    // A descriptor that becomes readable on user input, or -1.
    virtual int InputDescriptor() { return -1; }
    // Called when InputDescriptor() is readable.
    virtual void ReadInput() {}
};

UiBackend& Backend();
std::unique_ptr<UiBackend> MakeHeadlessBackend();
std::unique_ptr<UiBackend> MakeScriptBackend();
std::unique_ptr<UiBackend> MakeTtyBackend();  // tty.cpp

}  // namespace win16::detail
