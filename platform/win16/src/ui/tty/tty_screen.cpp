// The curses session of the tty backend.
#include "ui/tty/tty_screen.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace win16::detail::tty {

namespace {

// Long enough for the rest of an arrow key's sequence, short enough that
// Escape answers at once.
constexpr int kEscapeDelayMs = 25;

SCREEN* g_screen = nullptr;

// The resize signal writes a byte into this pipe, then goes on to curses'
// own handler, which notes the new size for its next key.
int g_resizePipe[2] = {-1, -1};
struct sigaction g_cursesOnResize = {};

void OnResize(int signal, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    const char wakeUp = 0;
    // A full pipe already holds a wake-up.
    if (write(g_resizePipe[1], &wakeUp, 1) < 0) {
    }
    errno = savedErrno;
    if (g_cursesOnResize.sa_flags & SA_SIGINFO)
        g_cursesOnResize.sa_sigaction(signal, info, context);
    else if (g_cursesOnResize.sa_handler != SIG_DFL && g_cursesOnResize.sa_handler != SIG_IGN)
        g_cursesOnResize.sa_handler(signal);
}

void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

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
    StopWatchingResizes();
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
    // The terminal shows text in the user's character set: under a UTF-8
    // locale, curses writes UTF-8 (only the character type is taken, so
    // that numbers and messages stay as the host has them).
    std::setlocale(LC_CTYPE, "");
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
    // Without the watch the picture follows a new size at the next key.
    WatchResizes();
    return true;
}

bool Screen::WatchResizes()
{
    if (pipe2(g_resizePipe, O_CLOEXEC | O_NONBLOCK) != 0 || (m_inputWatch = epoll_create1(EPOLL_CLOEXEC)) < 0) {
        StopWatchingResizes();
        return false;
    }
    for (int fd : {STDIN_FILENO, g_resizePipe[0]}) {
        epoll_event readable = {};
        readable.events = EPOLLIN;
        readable.data.fd = fd;
        if (epoll_ctl(m_inputWatch, EPOLL_CTL_ADD, fd, &readable) != 0) {
            StopWatchingResizes();
            return false;
        }
    }
    struct sigaction mine = {};
    mine.sa_sigaction = OnResize;
    sigemptyset(&mine.sa_mask);
    if (sigaction(SIGWINCH, nullptr, &g_cursesOnResize) == 0) {
        // Curses wants its reads interrupted by the signal: its flags stay.
        mine.sa_flags = SA_SIGINFO | (g_cursesOnResize.sa_flags & SA_RESTART);
        m_resizeHandlerSet = sigaction(SIGWINCH, &mine, nullptr) == 0;
    }
    if (!m_resizeHandlerSet)
        StopWatchingResizes();
    return m_resizeHandlerSet;
}

void Screen::StopWatchingResizes()
{
    if (m_resizeHandlerSet)
        sigaction(SIGWINCH, &g_cursesOnResize, nullptr);
    m_resizeHandlerSet = false;
    CloseDescriptor(m_inputWatch);
    CloseDescriptor(g_resizePipe[0]);
    CloseDescriptor(g_resizePipe[1]);
}

void Screen::DrainResizeWakeUps()
{
    char wakeUps[64];
    while (g_resizePipe[0] >= 0 && read(g_resizePipe[0], wakeUps, sizeof wakeUps) > 0) {
    }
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
    if (!m_active || m_hungUp)
        return -1;
    return m_inputWatch >= 0 ? m_inputWatch : STDIN_FILENO;
}

int Screen::ReadKey(bool wait)
{
    if (!m_active)
        return kNoKey;
    // Before the key is read: a resize after this point wakes the loop anew.
    DrainResizeWakeUps();
    nodelay(stdscr, wait ? FALSE : TRUE);
    int key = getch();
    if (key != ERR)
        return key;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        m_hungUp = true;
    return kNoKey;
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
