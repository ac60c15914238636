// Starting a program as a child process, with the result known before the
// call returns.
//
// fork, then in the child only async-signal-safe calls: working directory,
// standard input from /dev/null, every descriptor above standard error
// closed but the report pipe, exec. The report pipe is close-on-exec: a
// successful exec closes it and the parent reads end of file; a failure
// writes its stage and errno into it first.
#include "kernel/kernel_fd.h"
#include "shell/shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

namespace win16::detail {
namespace {

struct FailureReport {
    SpawnStage stage;
    int error;
};

[[noreturn]] void ReportAndExit(int pipe, SpawnStage stage)
{
    const FailureReport report{stage, errno};
    // One small write to a pipe is atomic; there is nothing left to do if it fails.
    [[maybe_unused]] const ssize_t written = ::write(pipe, &report, sizeof report);
    ::_exit(127);
}

[[noreturn]] void RunChild(int reportPipe, const char* program, char* const* argv, const char* directory)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (directory != nullptr && *directory != '\0' && ::chdir(directory) != 0)
        ReportAndExit(reportPipe, SpawnStage::Directory);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || (null != STDIN_FILENO && ::dup2(null, STDIN_FILENO) < 0))
        ReportAndExit(reportPipe, SpawnStage::Descriptors);
    // The report pipe is above standard error (see MovedAboveStandardStreams).
    if ((reportPipe > STDERR_FILENO + 1 && ::close_range(STDERR_FILENO + 1, reportPipe - 1, 0) != 0) ||
        ::close_range(reportPipe + 1, UINT_MAX, 0) != 0)
        ReportAndExit(reportPipe, SpawnStage::Descriptors);
    ::execv(program, argv);
    ReportAndExit(reportPipe, SpawnStage::Exec);
}

// A process whose standard streams are closed would get pipe ends among
// descriptors 0 to 2, which the child overwrites; keep them above.
UniqueFd MovedAboveStandardStreams(UniqueFd fd)
{
    if (fd.Get() > STDERR_FILENO)
        return fd;
    return UniqueFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

SpawnOutcome Failed(SpawnStage stage, int error)
{
    return {-1, stage, error};
}

}  // namespace

SpawnOutcome SpawnChild(const std::string& program, const std::vector<std::string>& arguments,
                        const char* directory)
{
    // Everything the child needs is built before fork: it may not allocate.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return Failed(SpawnStage::Fork, errno);
    UniqueFd readEnd = MovedAboveStandardStreams(UniqueFd(ends[0]));
    UniqueFd writeEnd = MovedAboveStandardStreams(UniqueFd(ends[1]));
    if (!readEnd.Valid() || !writeEnd.Valid())
        return Failed(SpawnStage::Fork, errno);

    const pid_t pid = ::fork();
    if (pid < 0)
        return Failed(SpawnStage::Fork, errno);
    if (pid == 0)
        RunChild(writeEnd.Get(), program.c_str(), argv.data(), directory);
    writeEnd.Reset();

    FailureReport report{};
    ssize_t got;
    do
        got = ::read(readEnd.Get(), &report, sizeof report);
    while (got < 0 && errno == EINTR);
    if (got == 0)
        return {pid, SpawnStage::Started, 0};
    const bool reported = got == static_cast<ssize_t>(sizeof report);
    const int readError = got < 0 ? errno : EIO;
    // A child that reported has failed and exits at once; one whose report
    // could not be read is ended, since nobody could tell that it runs.
    if (!reported)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return reported ? Failed(report.stage, report.error) : Failed(SpawnStage::Exec, readError);
}

}  // namespace win16::detail
