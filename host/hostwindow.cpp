// Registering the host's window class and creating its window.
#include "hostwindow.h"

namespace kwhost {

namespace {

constexpr char kClassName[] = "KwHostWindow";
constexpr char kTitle[] = "kwhost";

bool RegisterHostClass()
{
    // Runs once per process: later windows reuse the first result, even a failure, and the class
    // name is not registered twice.
    static const bool registered = [] {
        WNDCLASS windowClass = {};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = kClassName;
        return RegisterClass(&windowClass) != FALSE;
    }();
    return registered;
}

}  // namespace

HostWindow::HostWindow()
{
    if (!RegisterHostClass())
        return;
    // The style lacks WS_VISIBLE, so the window is created hidden.
    m_window = CreateWindow(kClassName, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0, 0, 0, nullptr);
}

HostWindow::~HostWindow()
{
    // Still 0 when registration or creation failed, leaving nothing to destroy.
    if (m_window != 0)
        DestroyWindow(m_window);
}

}  // namespace kwhost
