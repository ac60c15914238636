// Child processes for the launcher tests: fork, redirect, exec, wait.
#include "launcher_process.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program in a forked child and collects its exit code or signal and its output. Launch
// prepares the argument arrays, the handles and the optional pipe in the parent, ExecChild puts
// them in place and replaces the process, and the parent waits before it reads the two output
// files. ChildEnvironment supplies the variables, filtered when it is constructed.
extern char** environ;

namespace launchertest {

namespace {

bool SteersTheRun(const std::string& name)
{
    static const char* const kNames[] = {"TEMP", "TMP", "TZ", "PGPPASS", "PGPPASSFD", "PGPKWPASSFD", "PGPKWPASSTO",
                                         "COMSPEC"};
    for (const char* steering : kNames)
        if (name == steering)
            return true;
    // A search limited to position 0 is a prefix test: FAKEPGP_EXIT matches, MY_FAKEPGP_EXIT does
    // not.
    return name.rfind("FAKEPGP_", 0) == 0;
}

std::string ReadAll(int fd)
{
    std::string content;
    char buffer[4096];
    off_t offset = 0;
    // The child's writes moved the file offset it shares with this descriptor, so reading by
    // explicit offset starts at the first byte without a seek.
    for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, offset)) > 0; offset += got)
        content.append(buffer, static_cast<std::size_t>(got));
    return content;
}

// Runs in the child after fork: only async-signal-safe calls.
[[noreturn]] void ExecChild(char* const* argv, char* const* envp, const LaunchOptions& options, int input, int output,
                            int error, int handOver)
{
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(error, 2) < 0)
        ::_exit(126);
    // If the pipe already is descriptor 3, dup2 changes nothing and leaves close-on-exec set, so
    // the flag is cleared explicitly.
    if (handOver >= 0 && (::dup2(handOver, 3) < 0 || ::fcntl(3, F_SETFD, 0) < 0))
        ::_exit(126);
    // The launcher gets nothing but its standard handles (and the hand-over),
    // whatever the test runner left open.
    ::close_range(handOver >= 0 ? 4 : 3, ~0U, 0);
    if (options.closeStandardOutput)
        ::close(1);
    if (!options.currentDirectory.empty() && ::chdir(options.currentDirectory.c_str()) != 0)
        ::_exit(126);
    // The limit comes after the dup2 calls because a low one, such as 3, would make the copy to
    // descriptor 3 fail; handles already open stay open.
    if (options.openFileLimit) {
        rlimit limit{*options.openFileLimit, *options.openFileLimit};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(126);
    }
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

}  // namespace

ChildEnvironment::ChildEnvironment()
{
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::size_t equals = text.find('=');
        if (equals == std::string::npos || SteersTheRun(text.substr(0, equals)))
            continue;
        m_variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
}

std::vector<std::string> ChildEnvironment::Entries() const
{
    std::vector<std::string> entries;
    for (const auto& [name, value] : m_variables)
        entries.push_back(name + "=" + value);
    return entries;
}

LaunchResult Launch(const std::vector<std::string>& argv, const ChildEnvironment& environment,
                    const LaunchOptions& options)
{
    // The pointer arrays refer to the strings in entries and argv, so both must live until the
    // exec.
    std::vector<std::string> entries = environment.Entries();
    std::vector<char*> argvPointers, envPointers;
    for (const std::string& argument : argv)
        argvPointers.push_back(const_cast<char*>(argument.c_str()));
    argvPointers.push_back(nullptr);
    for (const std::string& entry : entries)
        envPointers.push_back(const_cast<char*>(entry.c_str()));
    envPointers.push_back(nullptr);

    int input = ::open(options.standardInput.c_str(), O_RDONLY | O_CLOEXEC);
    // Memory files take output without a reader, so the child cannot block on a full pipe while
    // the parent waits.
    int output = ::memfd_create("stdout", MFD_CLOEXEC);
    int error = ::memfd_create("stderr", MFD_CLOEXEC);
    if (input < 0 || output < 0 || error < 0)
        throw std::runtime_error("cannot prepare the child's standard handles");
    int handOver = -1;
    if (options.handOver) {
        int ends[2];
        // Nothing reads until the child runs, so the bytes must fit into the pipe's buffer.
        // Closing the write end before the fork lets the child meet end of file after them.
        if (::pipe2(ends, O_CLOEXEC) != 0 ||
            ::write(ends[1], options.handOver->data(), options.handOver->size()) !=
                static_cast<ssize_t>(options.handOver->size()))
            throw std::runtime_error("cannot prepare the hand-over pipe");
        ::close(ends[1]);
        handOver = ends[0];
    }

    pid_t child = ::fork();
    if (child == 0)
        ExecChild(argvPointers.data(), envPointers.data(), options, input, output, error, handOver);
    ::close(input);
    if (handOver >= 0)
        ::close(handOver);
    if (child < 0)
        throw std::runtime_error("fork failed");

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    LaunchResult result;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.standardOutput = ReadAll(output);
    result.standardError = ReadAll(error);
    ::close(output);
    ::close(error);
    return result;
}

}  // namespace launchertest
