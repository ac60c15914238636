// Child processes for the tests: fork, redirect, exec, feed, wait.
#include "support/process.h"

#include "posix/io.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pgpkw::test {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
        return *this;
    }
    int Get() const { return m_fd; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

struct Pipe {
    Descriptor read, write;
    Pipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            Fail("pipe");
        read = Descriptor(ends[0]);
        write = Descriptor(ends[1]);
    }
};

std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

std::string ReadAll(int fd)
{
    std::string content;
    char buffer[65536];
    off_t offset = 0;
    for (ssize_t got; (got = posix::ReadAllAt(fd, buffer, sizeof buffer, offset)) > 0; offset += got)
        content.append(buffer, static_cast<std::size_t>(got));
    return content;
}

// Where the child's standard output or error goes: the file named, or a
// memory file that RunProcess reads when the child has ended.
int OutputTo(const std::optional<std::string>& file, const char* name)
{
    int output = file ? ::open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                      : ::memfd_create(name, MFD_CLOEXEC);
    if (output < 0)
        Fail(file ? "open " + *file : std::string("memfd_create"));
    return output;
}

// Runs in the child after vfork, in the test's memory: only
// async-signal-safe calls, and nothing written that the test reads. Every
// signal comes blocked: a handler of the test's would run on the test's
// memory, so each is put back to its default before the mask is.
[[noreturn]] void ExecChild(char* const* argv, char* const* envp, const ProcessRequest& request, int input, int output,
                            int error, int fd3, const sigset_t& mask)
{
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN ||
            (action.sa_handler == SIG_DFL && (action.sa_flags & SA_SIGINFO) == 0))
            continue;
        action = {};
        action.sa_handler = SIG_DFL;
        ::sigaction(signal, &action, nullptr);
    }
    if (::sigprocmask(SIG_SETMASK, &mask, nullptr) != 0)
        ::_exit(126);
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(error, 2) < 0)
        ::_exit(126);
    if (fd3 >= 0 && (::dup2(fd3, 3) < 0 || ::fcntl(3, F_SETFD, 0) < 0))
        ::_exit(126);
    ::close_range(fd3 >= 0 ? 4 : 3, ~0U, 0);
    if (request.closeStandardOutput)
        ::close(1);
    if (!request.currentDirectory.empty() && ::chdir(request.currentDirectory.c_str()) != 0)
        ::_exit(126);
    if (request.openFileLimit) {
        rlimit limit{*request.openFileLimit, *request.openFileLimit};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(126);
    }
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

// The child, started as posix_spawn starts one: vfork copies nothing of the
// test's memory, which a fork would (a benchmark with the library loaded
// paid half a millisecond a child for it), and the test waits only until
// the exec. The child's pid, or -1 with errno set.
pid_t StartChild(char* const* argv, char* const* envp, const ProcessRequest& request, int input, int output, int error,
                 int fd3)
{
    sigset_t all;
    sigset_t mask;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &mask);
    pid_t child = ::vfork();
    if (child == 0)
        ExecChild(argv, envp, request, input, output, error, fd3, mask);
    int failure = errno;
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    errno = failure;
    return child;
}

// Writes what is left of `text` without letting a reader that has gone
// raise SIGPIPE in the test process; false once no more can be written.
// One write per call, not posix::WriteAll: an interrupted write is left for
// the caller's next poll, which also sees a child that has ended meanwhile.
bool Feed(int fd, const std::string& text, std::size_t& done)
{
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    bool broken = written < 0 && errno == EPIPE;
    if (broken) {
        // Takes the SIGPIPE that the write left pending, again when another
        // signal interrupts the taking.
        timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (written > 0)
        done += static_cast<std::size_t>(written);
    return !(broken || (written < 0 && errno != EINTR && errno != EAGAIN) || done == text.size());
}

// Feeds standard input until all is written or the child has ended, and
// waits for the end; false when the deadline came first.
bool FeedAndWait(int child, Descriptor& input, const std::string& text, std::chrono::seconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    std::size_t done = 0;
    if (text.empty())
        input.Close();
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd polled[2] = {{child, POLLIN, 0}, {input.Get(), POLLOUT, 0}};
        int count = input.Get() >= 0 ? 2 : 1;
        if (::poll(polled, count, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR)  // polled again, with what is left of the time
                continue;
            Fail("poll");
        }
        if (polled[0].revents != 0)
            return true;
        if (count == 2 && polled[1].revents != 0 &&
            ((polled[1].revents & POLLOUT) == 0 || !Feed(input.Get(), text, done)))
            input.Close();
    }
}

}  // namespace

ProcessResult RunProcess(const ProcessRequest& request)
{
    std::vector<char*> argv = Pointers(request.argv);
    std::vector<char*> envp = Pointers(request.environment);

    std::optional<Pipe> inputPipe;
    Descriptor inputFile;
    if (request.inputFile) {
        inputFile = Descriptor(::open(request.inputFile->c_str(), O_RDONLY | O_CLOEXEC));
        if (inputFile.Get() < 0)
            Fail("open " + *request.inputFile);
    } else {
        inputPipe.emplace();
    }
    Descriptor output(OutputTo(request.outputFile, "stdout"));
    Descriptor error(OutputTo(request.errorFile, "stderr"));
    std::optional<Pipe> fd3;
    if (request.fd3) {
        fd3.emplace();
        // Non-blocking: a text larger than the pipe holds fails the run.
        ::fcntl(fd3->write.Get(), F_SETFL, O_NONBLOCK);
        if (::write(fd3->write.Get(), request.fd3->data(), request.fd3->size()) !=
            static_cast<ssize_t>(request.fd3->size()))
            Fail("filling descriptor 3");
        fd3->write.Close();
    }

    pid_t child = StartChild(argv.data(), envp.data(), request, inputPipe ? inputPipe->read.Get() : inputFile.Get(),
                             output.Get(), error.Get(), fd3 ? fd3->read.Get() : -1);
    if (child < 0)
        Fail("vfork");
    if (inputPipe)
        inputPipe->read.Close();
    inputFile.Close();
    if (fd3)
        fd3->read.Close();

    Descriptor childHandle(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    if (childHandle.Get() < 0)
        Fail("pidfd_open");
    Descriptor noInput;
    bool ended =
        FeedAndWait(childHandle.Get(), inputPipe ? inputPipe->write : noInput, request.input, request.deadline);
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    // The POSIX layer has reads and writes; a wait that a signal interrupts
    // is tried again here.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended)
        throw std::runtime_error(request.argv.front() + " still ran after " + std::to_string(request.deadline.count()) +
                                 " s and was killed");
    ProcessResult result;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    if (!request.outputFile)
        result.out = ReadAll(output.Get());
    if (!request.errorFile)
        result.err = ReadAll(error.Get());
    return result;
}

std::vector<std::string> InheritedEnvironment()
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    return environment;
}

}  // namespace pgpkw::test
