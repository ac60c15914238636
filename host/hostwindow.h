// The host's own top-level window: the owner of every box and dialog that the
// library shows, as the mail client's main window was.
#pragma once

#include "win16/windows.h"

namespace kwhost {

class HostWindow {
public:
    HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    ~HostWindow();

    // 0 when the window could not be made.
    HWND Handle() const { return m_window; }

private:
    HWND m_window = 0;
};

}  // namespace kwhost
