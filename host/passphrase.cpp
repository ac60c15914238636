// Reading and wiping the pass phrase.
#include "passphrase.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace kwhost {

namespace {

// Puts the terminal's echo back when the prompt ends, also when the user
// interrupts it: a terminal left without echo is worse than a lost prompt.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd) {
        if (tcgetattr(fd, &s_saved) != 0)
            return;
        termios quiet = s_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        s_fd = fd;
        InstallRestorers();
        m_active = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        if (m_active)
            tcsetattr(m_fd, TCSAFLUSH, &s_saved);
        RemoveRestorers();
        s_fd = -1;
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

    static void RestoreAndRaise(int signal) {
        if (s_fd >= 0)
            tcsetattr(s_fd, TCSAFLUSH, &s_saved);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    void InstallRestorers() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction action = {};
            action.sa_handler = RestoreAndRaise;
            sigemptyset(&action.sa_mask);
            sigaction(kSignals[i], &action, &m_previous[i]);
        }
    }
    void RemoveRestorers() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &m_previous[i], nullptr);
    }

    static inline termios s_saved{};
    static inline volatile int s_fd = -1;
    int m_fd;
    bool m_active = false;
    struct sigaction m_previous[std::size(kSignals)] = {};
};

void WriteAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t written = write(fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void Passphrase::Wipe() {
    explicit_bzero(m_text.data(), m_text.size());
}

std::string Passphrase::ReadLine(int fd, const std::string& source) {
    Wipe();
    std::size_t length = 0;
    for (;;) {
        char byte = 0;
        ssize_t got = read(fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int error = errno;
            Wipe();
            return "cannot read the pass phrase from " + source + ": " + std::strerror(error);
        }
        if (got == 0 || byte == '\n')
            break;
        if (length == kMaxLength) {
            Wipe();
            return "the pass phrase from " + source + " is longer than " + std::to_string(kMaxLength) +
                   " characters";
        }
        m_text[length++] = byte;
    }
    // A line ended by CR LF (typed or written on another system).
    if (length > 0 && m_text[length - 1] == '\r')
        m_text[--length] = '\0';
    return {};
}

std::string Passphrase::ReadFromDescriptor(int fd) {
    return ReadLine(fd, "descriptor " + std::to_string(fd));
}

std::string Passphrase::ReadFromTerminal(const char* prompt) {
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return "no terminal to ask for the pass phrase on; give it with --passphrase-fd N";
    std::string error;
    {
        WriteAll(terminal, prompt);
        EchoOff quiet(terminal);
        error = ReadLine(terminal, "the terminal");
    }
    WriteAll(terminal, "\n");
    close(terminal);
    return error;
}

}  // namespace kwhost
