// Reading and wiping the pass phrase.
#include "passphrase.h"

#include "gui/passphrase_window.h"
#include "posix/io.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <dlfcn.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace kwhost {

namespace {

// The signals that may come while the user types, as OpenBSD's
// readpassphrase takes them: the handler only notes the signal, and the
// read returns (no SA_RESTART). The prompt then puts the terminal back, lets
// the signal act as it would have (a stop stops, Ctrl-C ends the program),
// and after a stop asks anew with the echo off again.
constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

volatile sig_atomic_t g_notedSignal = 0;

void NoteSignal(int signal)
{
    g_notedSignal = signal;
}

bool IsStop(int signal)
{
    return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// The echo off and the signals noted while the object lives; the terminal
// and the handlers as they were afterwards.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd)
    {
        g_notedSignal = 0;
        for (std::size_t i = 0; i < std::size(kPromptSignals); ++i) {
            struct sigaction action = {};
            action.sa_handler = NoteSignal;
            sigemptyset(&action.sa_mask);
            sigaction(kPromptSignals[i], &action, &m_previous[i]);
        }
        if (tcgetattr(fd, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        m_active = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff()
    {
        // A terminal left without echo is worse than a lost prompt. While
        // it is put back, SIGTTOU (kwhost in the background) waits.
        if (m_active) {
            sigset_t ttou;
            sigemptyset(&ttou);
            sigaddset(&ttou, SIGTTOU);
            sigset_t before;
            sigprocmask(SIG_BLOCK, &ttou, &before);
            tcsetattr(m_fd, TCSAFLUSH, &m_saved);
            sigprocmask(SIG_SETMASK, &before, nullptr);
        }
        for (std::size_t i = 0; i < std::size(kPromptSignals); ++i)
            sigaction(kPromptSignals[i], &m_previous[i], nullptr);
    }

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
    struct sigaction m_previous[std::size(kPromptSignals)] = {};
};

// The prompt, or the line end after it; a terminal that fails to show it is
// no reason to refuse what the user types.
void Show(int terminal, const char* text)
{
    pgpkw::posix::WriteAll(terminal, text, std::strlen(text));
}

}  // namespace

std::string Passphrase::ReadLine(int fd, const std::string& source, const volatile sig_atomic_t* interrupted)
{
    Wipe();
    std::size_t length = 0;
    for (;;) {
        char byte = 0;
        ssize_t got = pgpkw::posix::ReadOnce(fd, &byte, 1, interrupted);
        if (got < 0) {
            int error = errno;
            Wipe();
            return "cannot read the pass phrase from " + source + ": " + std::strerror(error);
        }
        if (got == 0 || byte == '\n')
            break;
        if (length == kMaxLength) {
            Wipe();
            return "the pass phrase from " + source + " is longer than " + std::to_string(kMaxLength) + " characters";
        }
        m_text.Text()[length++] = byte;
    }
    // A line ended by CR LF (typed or written on another system).
    if (length > 0 && m_text.Text()[length - 1] == '\r')
        m_text.Text()[--length] = '\0';
    return {};
}

std::string Passphrase::ReadFromDescriptor(int fd)
{
    return ReadLine(fd, "descriptor " + std::to_string(fd));
}

std::string Passphrase::ReadFromTerminal(const char* prompt)
{
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return "no terminal to ask for the pass phrase on; give it with --passphrase-fd N";
    std::string error;
    for (;;) {
        {
            EchoOff quiet(terminal);
            Show(terminal, prompt);
            error = ReadLine(terminal, "the terminal", &g_notedSignal);
        }
        Show(terminal, "\n");
        int signal = g_notedSignal;
        if (signal == 0)
            break;
        // What was typed before the signal is not half a pass phrase to
        // keep: the user types it again.
        Wipe();
        raise(signal);
        if (!IsStop(signal)) {
            error = std::string("the pass phrase prompt was interrupted by SIG") + sigabbrev_np(signal);
            break;
        }
    }
    close(terminal);
    return error;
}

std::string Passphrase::ReadFromWindow(const std::string& folder, const char* userId, bool& cancelled)
{
    cancelled = false;
    const std::string path = folder + "/" + kPassphraseWindowModule;
    // Loaded for good, as GTK stays loaded with it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = dlerror();
        return "cannot load the pass phrase window: " + std::string(error != nullptr ? error : path);
    }
    auto ask = reinterpret_cast<AskPassphraseEntry>(dlsym(module, kAskPassphraseEntry));
    if (ask == nullptr)
        return "cannot load the pass phrase window: " + path + " has no " + kAskPassphraseEntry;
    switch (ask(userId, m_text.Text(), sizeof m_text.Text())) {
    case PassphraseAnswer::Given:
        return {};
    case PassphraseAnswer::Cancelled:
        cancelled = true;
        return "no pass phrase: the window was cancelled";
    case PassphraseAnswer::Failed:
        break;
    }
    return "cannot show the pass phrase window";
}

}  // namespace kwhost
