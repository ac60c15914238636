// Spawn-and-wait over posix_spawn and waitpid.
#include "dos/spawn.h"

#include "dos/commandtail.h"
#include "dos/devices.h"
#include "dos/environment.h"
#include "dos/handles.h"
#include "dos/paths.h"
#include "syscall.h"

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pgpkw::dos {

namespace {

constexpr char kPosixShell[] = "/bin/sh";

bool IsBatchFile(const char* program)
{
    PathParts parts;
    SplitPath(program, parts);
    return ::strcasecmp(parts.extension, ".bat") == 0;
}

// What actually gets executed: the path and the whole argument list.
struct Command {
    std::string path;
    std::vector<std::string> arguments;
    bool throughInterpreter = false;
};

Command BuildCommand(const char* program, const char* argumentZero, const char* tail)
{
    Command command;
    if (IsBatchFile(program)) {
        const char* interpreter = GetEnvironment("COMSPEC");
        command.throughInterpreter = true;
        command.path = interpreter ? interpreter : kPosixShell;
        command.arguments.push_back(command.path);
        if (interpreter)
            command.arguments.push_back("/c");
        command.arguments.push_back(program);
    } else {
        command.path = HostPath(program);
        command.arguments.push_back(argumentZero);
    }
    for (std::string& argument : SplitCommandTail(tail))
        command.arguments.push_back(std::move(argument));
    return command;
}

// Executable means the owner's execute bit, for root as for everyone (execve
// alone would let root run a file that only its group or others may execute).
Result<void> CheckOwnerMayExecute(const char* path)
{
    struct stat status;
    if (::stat(path, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR) == 0)
        return Error{EACCES};
    return {};
}

// Ignores SIGINT and SIGQUIT in this process while it lives, and collects
// those that the child has to get back at their default action.
class InterruptShield {
public:
    InterruptShield()
    {
        ::sigemptyset(&m_childDefaults);
        Ignore(SIGINT, m_savedInterrupt);
        Ignore(SIGQUIT, m_savedQuit);
    }
    ~InterruptShield()
    {
        ::sigaction(SIGINT, &m_savedInterrupt, nullptr);
        ::sigaction(SIGQUIT, &m_savedQuit, nullptr);
    }
    InterruptShield(const InterruptShield&) = delete;
    InterruptShield& operator=(const InterruptShield&) = delete;

    const sigset_t& ChildDefaults() const { return m_childDefaults; }

private:
    void Ignore(int signal, struct sigaction& saved)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(signal, &ignore, &saved);
        // A signal that was ignored before stays ignored in the child.
        if (saved.sa_handler != SIG_IGN)
            ::sigaddset(&m_childDefaults, signal);
    }

    struct sigaction m_savedInterrupt {};
    struct sigaction m_savedQuit {};
    sigset_t m_childDefaults;
};

int StatusOf(int waitStatus)
{
    if (WIFSIGNALED(waitStatus))
        return DosStatus(WTERMSIG(waitStatus) == SIGINT ? kEndedByCtrlC : kEndedByCriticalError, 0);
    return DosStatus(kEndedNormally, WEXITSTATUS(waitStatus));
}

Result<int> Start(const Command& command, const sigset_t& childDefaults, int handOver)
{
    std::vector<char*> argv;
    for (const std::string& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    // Descriptors are opened close-on-exec throughout; closing everything
    // above 2 (above the hand-over handle, when there is one) also keeps out
    // whatever a caller opened without it. The hand-over descriptor is above
    // its handle (see SpawnAndWait), so dup2 gives a copy without
    // close-on-exec.
    int error = 0;
    if (handOver >= 0)
        error = ::posix_spawn_file_actions_adddup2(&actions, handOver, kHandOverHandle);
    if (error == 0)
        error = ::posix_spawn_file_actions_addclosefrom_np(&actions,
                                                           handOver >= 0 ? kHandOverHandle + 1 : kStandardError + 1);
    if (error == 0)
        error = ::posix_spawnattr_setsigdefault(&attributes, &childDefaults);
    if (error == 0)
        error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    if (error == 0)
        error = ::posix_spawn(&child, command.path.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return Error{error};
    return child;
}

}  // namespace

Result<int> SpawnAndWait(const char* program, const char* argumentZero, const char* tail, int handOver)
{
    if (std::strlen(tail) > kMaxCommandTail)
        return Error{E2BIG};
    Command command = BuildCommand(program, argumentZero, tail);
    if (!command.throughInterpreter) {
        Result<void> executable = CheckOwnerMayExecute(command.path.c_str());
        if (!executable.Ok())
            return Error{executable.ErrorNumber()};
    }

    UniqueHandle handOverCopy;
    if (handOver >= 0 && handOver <= kHandOverHandle) {
        int copy = ::fcntl(handOver, F_DUPFD_CLOEXEC, kHandOverHandle + 1);
        if (copy < 0)
            return LastError();
        handOverCopy = UniqueHandle(copy);
        handOver = copy;
    }

    InterruptShield shield;
    Result<int> started = Start(command, shield.ChildDefaults(), handOver);
    if (!started.Ok())
        return started;
    int waitStatus = 0;
    if (RetryOnInterrupt([&] { return ::waitpid(started.Value(), &waitStatus, 0); }) < 0)
        return LastError();
    return StatusOf(waitStatus);
}

}  // namespace pgpkw::dos
