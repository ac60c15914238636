// first-window COMMAND [ARG ...]: runs the command and ends it as soon as it
// maps its first window on the display, so that the run's time is the time
// from its start to its first window shown. Exit status 0 when a window
// came, 1 when the command ended without one, 2 on a usage or display error.
// It starts the command itself, not with the test support's RunProcess,
// which waits for the end: here the end comes at the first window, while
// the display is watched.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: first-window COMMAND [ARG ...]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("first-window: cannot open the display\n", stderr);
        return 2;
    }
    // Every window that a client maps on the screen is a child of the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (child < 0)
        return 2;
    const int connection = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                kill(-child, SIGKILL);
                waitpid(child, nullptr, 0);
                return 0;
            }
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return 1;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        timeval tick{0, 10000};  // also to notice a child that ends without a window
        select(connection + 1, &readable, nullptr, nullptr, &tick);
    }
}
