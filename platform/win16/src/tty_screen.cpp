// The curses session of the tty backend.
#include "tty_screen.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace win16::detail::tty {

namespace {

// Long enough for the rest of an arrow key's sequence, short enough that
// Escape answers at once.
constexpr int kEscapeDelayMs = 25;

SCREEN* g_screen = nullptr;

void WritePlain(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

Screen::Screen()
{
    m_usable = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
}

Screen::~Screen()
{
    Leave();
    ClearPlainLine();
    if (g_screen != nullptr) {
        delscreen(g_screen);
        g_screen = nullptr;
    }
}

// The session is made when it is first needed: until then the terminal is
// left exactly as it was.
bool Screen::Start()
{
    // A terminal that terminfo does not know is found out first: newterm
    // would refuse it too, but keep memory of the attempt.
    int found = 0;
    if (setupterm(nullptr, STDERR_FILENO, &found) != OK) {
        m_usable = false;
        return false;
    }
    del_curterm(cur_term);
    // Drawing goes to standard error, so that standard output stays the
    // host's own (a verdict line, say), redirected or not.
    g_screen = newterm(nullptr, stderr, stdin);
    if (g_screen == nullptr) {
        m_usable = false;
        return false;
    }
    set_term(g_screen);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(kEscapeDelayMs);
    if (has_colors()) {
        start_color();
        use_default_colors();
    }
    return true;
}

void Screen::Enter()
{
    if (!m_usable || m_active)
        return;
    ClearPlainLine();
    if (g_screen == nullptr) {
        if (!Start())
            return;
    } else {
        reset_prog_mode();
    }
    clearok(stdscr, TRUE);
    m_active = true;
}

void Screen::Leave()
{
    if (!m_active)
        return;
    erase();
    refresh();
    endwin();
    m_active = false;
}

int Screen::Rows() const
{
    return m_usable ? LINES : 0;
}

int Screen::Columns() const
{
    return m_usable ? COLS : 0;
}

int Screen::InputDescriptor() const
{
    return m_active ? STDIN_FILENO : -1;
}

int Screen::ReadKey(bool wait)
{
    if (!m_active)
        return kNoKey;
    nodelay(stdscr, wait ? FALSE : TRUE);
    int key = getch();
    return key == ERR ? kNoKey : key;
}

void Screen::Bell()
{
    if (m_active)
        beep();
    else
        WritePlain("\a");
}

void Screen::ShowPlainLine(const std::string& text)
{
    if (m_active || !m_usable)
        return;
    WritePlain("\r" + text);
    m_plainLineShown = true;
    m_plainLineLength = text.size();
}

void Screen::ClearPlainLine()
{
    if (!m_plainLineShown)
        return;
    WritePlain("\r" + std::string(m_plainLineLength, ' ') + "\r");
    m_plainLineShown = false;
}

}  // namespace win16::detail::tty
