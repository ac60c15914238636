// The stand-in files of standard input and output, and the signal handler
// that removes them when kwhost is ended by a signal.
#include "standins.h"

#include "posix/io.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kwhost {

namespace {

// The signals that end a process by default and that a user or a mail client
// sends: a terminal's interrupt and hang-up, a kill, a reader that went away.
constexpr std::array<int, 5> kFatalSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

// The paths that the handler removes. A slot's path is written before the
// slot is marked taken, and the mark goes before the file does.
constexpr int kSlots = 2;
char s_paths[kSlots][PATH_MAX];
volatile std::sig_atomic_t s_taken[kSlots] = {};
struct sigaction s_previous[kFatalSignals.size()];
bool s_handlerInstalled = false;

// Only async-signal-safe calls. The signal then meets its earlier
// disposition: a handler of the program's own runs, the default ends kwhost.
void RemoveAndPassOn(int signal)
{
    for (int slot = 0; slot < kSlots; ++slot)
        if (s_taken[slot])
            unlink(s_paths[slot]);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        if (kFatalSignals[i] == signal)
            sigaction(signal, &s_previous[i], nullptr);
    raise(signal);
}

// A signal that is ignored stays ignored: kwhost goes on then, and needs its
// files.
void InstallHandler()
{
    if (s_handlerInstalled)
        return;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        sigaction(kFatalSignals[i], nullptr, &s_previous[i]);
        if (s_previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = RemoveAndPassOn;
        sigemptyset(&action.sa_mask);
        sigaction(kFatalSignals[i], &action, nullptr);
    }
    s_handlerInstalled = true;
}

// Holds the fatal signals back while a file and its slot change together.
class FatalSignalsBlocked {
public:
    FatalSignalsBlocked()
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : kFatalSignals)
            sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, &m_saved);
    }
    FatalSignalsBlocked(const FatalSignalsBlocked&) = delete;
    FatalSignalsBlocked& operator=(const FatalSignalsBlocked&) = delete;
    ~FatalSignalsBlocked() { sigprocmask(SIG_SETMASK, &m_saved, nullptr); }

private:
    sigset_t m_saved;
};

// The library's temp folder: TEMP, else TMP, when it names a folder; as a
// full path, as the library takes it, since the launcher that opens the
// stand-in files runs in the library's folder.
std::string TempFolder()
{
    for (const char* name : {"TEMP", "TMP"}) {
        const char* value = std::getenv(name);
        struct stat info;
        if (value == nullptr || *value == '\0' || stat(value, &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        std::error_code error;
        std::filesystem::path full = std::filesystem::absolute(value, error);
        return error ? std::string() : full.string();
    }
    return {};
}

std::string Failure(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

constexpr std::size_t kBlock = 65536;

}  // namespace

std::string OpenClosedStandardStreams()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // It gets the lowest free number, which is fd: the lower ones are
        // open by now. It stays open for the rest of the run.
        if (open("/dev/null", O_RDWR) < 0)
            return Failure("cannot open /dev/null for a closed standard stream", errno);
    }
    return {};
}

StandInFile::~StandInFile()
{
    if (m_fd < 0)
        return;
    FatalSignalsBlocked blocked;
    s_taken[m_slot] = 0;
    unlink(m_path.c_str());
    close(m_fd);
}

std::string StandInFile::Create()
{
    std::string folder = TempFolder();
    if (folder.empty())
        return "no temp folder for standard input or output: TEMP or TMP must name a folder";
    std::string pattern = folder + "/kwhost-XXXXXX";
    if (pattern.size() >= PATH_MAX)
        return "the temp folder's name is too long: " + folder;

    FatalSignalsBlocked blocked;
    InstallHandler();
    int slot = 0;
    while (slot < kSlots && s_taken[slot])
        ++slot;
    if (slot == kSlots)
        return "no more than two stand-in files";
    // Exclusive, mode 0600: a name that exists, a link included, is never
    // opened.
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure("cannot create a file in " + folder, errno);
    std::memcpy(s_paths[slot], pattern.c_str(), pattern.size() + 1);
    s_taken[slot] = 1;
    m_path = pattern;
    m_fd = fd;
    m_slot = slot;
    return {};
}

std::string StandInFile::FillFrom(int fd)
{
    char buffer[kBlock];
    for (;;) {
        ssize_t got = pgpkw::posix::ReadOnce(fd, buffer, sizeof buffer);
        if (got < 0)
            return Failure("cannot read the message from standard input", errno);
        if (got == 0)
            return {};
        if (!pgpkw::posix::WriteAll(m_fd, buffer, static_cast<std::size_t>(got)))
            return Failure("cannot write " + m_path, errno);
    }
}

std::string StandInFile::CopyToStandardOutput() const
{
    // The library writes through the path; what it wrote is in the file made
    // here only while the path still names that file.
    struct stat atPath;
    struct stat made;
    if (lstat(m_path.c_str(), &atPath) != 0 || fstat(m_fd, &made) != 0 || atPath.st_dev != made.st_dev ||
        atPath.st_ino != made.st_ino)
        return "the result file " + m_path + " was removed or replaced";
    char buffer[kBlock];
    for (off_t offset = 0;;) {
        ssize_t got = pgpkw::posix::ReadAllAt(m_fd, buffer, sizeof buffer, offset);
        if (got < 0)
            return Failure("cannot read " + m_path, errno);
        if (got == 0)
            return {};
        if (!pgpkw::posix::WriteAll(STDOUT_FILENO, buffer, static_cast<std::size_t>(got)))
            return Failure("cannot write the result to standard output", errno);
        offset += got;
    }
}

bool StandInFile::SameBytesAs(const std::string& path) const
{
    int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (other < 0)
        return false;
    char mine[kBlock];
    char theirs[kBlock];
    bool same = true;
    for (off_t offset = 0; same;) {
        ssize_t a = pgpkw::posix::ReadAllAt(m_fd, mine, sizeof mine, offset);
        ssize_t b = pgpkw::posix::ReadAllAt(other, theirs, sizeof theirs, offset);
        same = a >= 0 && a == b && std::memcmp(mine, theirs, static_cast<std::size_t>(a)) == 0;
        if (a <= 0)
            break;
        offset += a;
    }
    close(other);
    return same;
}

}  // namespace kwhost
