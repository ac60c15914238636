// The terminal of the tty backend: a curses session on standard input and
// standard error, entered while something is on show (a dialog, a box) and
// left again when nothing is, so that the host's own output lands on the
// terminal as usual. Curses itself stays out of this header.
#pragma once

#include <cstddef>
#include <string>

namespace win16::detail::tty {

// A key as curses reads it: a byte, a curses key code (KEY_*), or kNoKey.
inline constexpr int kNoKey = -1;

class Screen {
public:
    Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen();

    // Standard input and standard error are terminals, and curses took them.
    bool Usable() const { return m_usable; }
    bool Active() const { return m_active; }
    // Takes the terminal for drawing; a no-op while active.
    void Enter();
    // Gives the terminal back as it was; a no-op while not active.
    void Leave();

    int Rows() const;
    int Columns() const;
    // The descriptor that becomes readable when the user types or the
    // terminal changes its size (the next key is then KEY_RESIZE).
    int InputDescriptor() const;
    // The next key; waits for one when `wait`, else kNoKey when none is there.
    // kNoKey also once the terminal has hung up.
    int ReadKey(bool wait);
    // The terminal's input has gone (its window closed while SIGHUP is
    // ignored, say): no key will ever come, and its descriptor stays ready.
    bool HungUp() const { return m_hungUp; }
    void Bell();

    // A line on the terminal outside the curses session (for the busy sign
    // when nothing else is on show), and its removal.
    void ShowPlainLine(const std::string& text);
    void ClearPlainLine();

private:
    bool Start();
    // The resize signal wakes the message loop, which sleeps on the
    // terminal's input alone otherwise.
    bool WatchResizes();
    void StopWatchingResizes();
    void DrainResizeWakeUps();

    bool m_usable = false;
    bool m_active = false;
    bool m_plainLineShown = false;
    bool m_hungUp = false;
    int m_inputWatch = -1;  // epoll over standard input and the resize pipe
    bool m_resizeHandlerSet = false;
    std::size_t m_plainLineLength = 0;
};

}  // namespace win16::detail::tty
