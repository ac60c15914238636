// Starting a program as a child process, with the result known before the
// call returns.
//
// fork, then in the child only async-signal-safe calls: a process group of
// its own, working directory, standard input from /dev/null, standard error
// and the hand-over descriptor where the caller asked, every other
// descriptor above standard error closed but the report pipe, exec. The
// report pipe is close-on-exec: a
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

// What the child is to do, all of it made before fork.
struct ChildPlan {
    const char* program;
    char* const* argv;
    char* const* envp;  // null: inherited
    const char* directory;
    int standardError;  // -1: inherited
    int handOver;       // -1: none
};

[[noreturn]] void RunChild(int reportPipe, const ChildPlan& plan)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A process group of its own: the terminal's Ctrl-C reaches only the
    // host, which decides, and EndChildTasks reaches the child's own children.
    if (::setpgid(0, 0) != 0)
        ReportAndExit(reportPipe, SpawnStage::Descriptors);
    if (plan.directory != nullptr && *plan.directory != '\0' && ::chdir(plan.directory) != 0)
        ReportAndExit(reportPipe, SpawnStage::Directory);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || (null != STDIN_FILENO && ::dup2(null, STDIN_FILENO) < 0))
        ReportAndExit(reportPipe, SpawnStage::Descriptors);
    if (plan.standardError >= 0 && ::dup2(plan.standardError, STDERR_FILENO) < 0)
        ReportAndExit(reportPipe, SpawnStage::Descriptors);
    if (plan.handOver >= 0 && ::dup2(plan.handOver, kHandOverDescriptor) < 0)
        ReportAndExit(reportPipe, SpawnStage::Descriptors);
    // Every descriptor of the plan is above the hand-over descriptor (see
    // MovedAboveFixedDescriptors), so these ranges keep only the fixed ones.
    const unsigned firstClosed = plan.handOver >= 0 ? kHandOverDescriptor + 1 : STDERR_FILENO + 1;
    if ((static_cast<unsigned>(reportPipe) > firstClosed && ::close_range(firstClosed, reportPipe - 1, 0) != 0) ||
        ::close_range(reportPipe + 1, UINT_MAX, 0) != 0)
        ReportAndExit(reportPipe, SpawnStage::Descriptors);
    if (plan.envp != nullptr)
        ::execve(plan.program, plan.argv, plan.envp);
    else
        ::execv(plan.program, plan.argv);
    ReportAndExit(reportPipe, SpawnStage::Exec);
}

// A descriptor among 0 to 3 would be overwritten in the child by the
// standard streams or the hand-over; keep the parent's ends above them.
UniqueFd MovedAboveFixedDescriptors(UniqueFd fd)
{
    if (fd.Get() > kHandOverDescriptor)
        return fd;
    return UniqueFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, kHandOverDescriptor + 1));
}

// A copy above the fixed descriptors of a descriptor the caller owns; -1 stays -1.
UniqueFd CopyAboveFixedDescriptors(int fd)
{
    if (fd < 0)
        return UniqueFd();
    return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, kHandOverDescriptor + 1));
}

SpawnOutcome Failed(SpawnStage stage, int error)
{
    return {-1, stage, error};
}

}  // namespace

SpawnOutcome SpawnChild(const std::string& program, const std::vector<std::string>& arguments,
                        const char* directory, const ChildExtras& extras)
{
    // Everything the child needs is built before fork: it may not allocate.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : extras.environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const UniqueFd standardError = CopyAboveFixedDescriptors(extras.standardError);
    const UniqueFd handOver = CopyAboveFixedDescriptors(extras.handOver);
    if ((extras.standardError >= 0 && !standardError.Valid()) || (extras.handOver >= 0 && !handOver.Valid()))
        return Failed(SpawnStage::Descriptors, errno);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return Failed(SpawnStage::Fork, errno);
    UniqueFd readEnd = MovedAboveFixedDescriptors(UniqueFd(ends[0]));
    UniqueFd writeEnd = MovedAboveFixedDescriptors(UniqueFd(ends[1]));
    if (!readEnd.Valid() || !writeEnd.Valid())
        return Failed(SpawnStage::Fork, errno);

    const ChildPlan plan{program.c_str(), argv.data(), extras.environment.empty() ? nullptr : envp.data(),
                         directory, standardError.Get(), handOver.Get()};
    const pid_t pid = ::fork();
    if (pid < 0)
        return Failed(SpawnStage::Fork, errno);
    if (pid == 0)
        RunChild(writeEnd.Get(), plan);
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
