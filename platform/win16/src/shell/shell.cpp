// ShellExecute: starts a program as a child task whose DOS window exists
// before the call returns. RegQueryValue, the shell's other call, lives in
// registry.cpp.
#include "kernel/kernel.h"
#include "kernel/kernel_fd.h"
#include "shell/shell.h"
#include "user/user.h"
#include "win16/shellchild.h"

#include "dos/commandtail.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace win16::detail {
namespace {

bool IsOpenOperation(const char* operation)
{
    return operation == nullptr || *operation == '\0' || EqualsIgnoringCase(operation, "open");
}

HINSTANCE ErrorFor(const SpawnOutcome& outcome)
{
    if (outcome.stage == SpawnStage::Fork || outcome.stage == SpawnStage::Descriptors)
        return kShellOutOfMemory;
    switch (outcome.error) {
    case ENOENT:
        return outcome.stage == SpawnStage::Directory ? kShellPathNotFound : kShellFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kShellPathNotFound;
    case EACCES:
    case EPERM:
        return kShellAccessDenied;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
    case EMFILE:
    case ENFILE:
        return kShellOutOfMemory;
    case ENOEXEC:
    case ELIBBAD:
    case EISDIR:
        return kShellBadFormat;
    case ETXTBSY:
        return kShellSharingViolation;
    default:
        return kShellNoAssociation;
    }
}

// The DOS window's title: the program's file name, as Windows titles it.
std::string WindowTitle(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string_view VariableName(std::string_view entry)
{
    return entry.substr(0, entry.find('='));
}

// The inherited environment with `changes` applied: an entry "NAME=value"
// replaces NAME, an entry "NAME" alone removes it.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name = VariableName(*entry);
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [name](const std::string& change) { return VariableName(change) == name; });
        if (!changed)
            environment.emplace_back(*entry);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    return environment;
}

// A pipe that holds `data` and whose write end is closed already: the reader
// gets the bytes and then the end of file. The data fit the pipe, so the
// write cannot block.
UniqueFd PipeHolding(const void* data, std::size_t size)
{
    int ends[2];
    if (size > SHELL_HAND_OVER_MAX || ::pipe2(ends, O_CLOEXEC) != 0)
        return UniqueFd();
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    if (size > 0 && ::write(writeEnd.Get(), data, size) != static_cast<ssize_t>(size))
        return UniqueFd();
    return readEnd;
}

HINSTANCE Execute(LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show,
                  const ShellChildSetup* setup)
{
    if (!IsOpenOperation(operation))
        return kShellNoAssociation;
    const ResolvedProgram program = ResolveProgram(file, directory);
    if (program.error != 0)
        return program.error;

    ChildExtras extras;
    UniqueFd handOver;
    if (setup != nullptr) {
        extras.standardError = setup->standardError;
        std::vector<std::string> changes;
        for (const char* const* entry = setup->environment; entry != nullptr && *entry != nullptr; ++entry)
            changes.emplace_back(*entry);
        if (setup->handOverVariable != nullptr) {
            handOver = PipeHolding(setup->handOverData, setup->handOverSize);
            if (!handOver.Valid())
                return kShellOutOfMemory;
            extras.handOver = handOver.Get();
            changes.push_back(std::string(setup->handOverVariable) + "=" + std::to_string(kHandOverDescriptor));
        }
        extras.environment = ChildEnvironment(changes);
    }

    const HINSTANCE instance = NewInstanceHandle();
    if (instance == 0)
        return kShellOutOfMemory;
    const SpawnOutcome child = SpawnChild(
        program.path, pgpkw::dos::SplitCommandTail(parameters != nullptr ? parameters : ""), directory, extras);
    if (child.stage != SpawnStage::Started) {
        ReleaseInstanceHandle(instance);
        return ErrorFor(child);
    }
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0));
    if (pidfd < 0) {
        // Without a pidfd nobody would learn of its end: do not leave it running.
        EndAndCollect(child.pid);
        ReleaseInstanceHandle(instance);
        return kShellOutOfMemory;
    }
    const HTASK task = AddTask(child.pid, pidfd, instance, program.path);
    CreateTaskWindow(task, instance, WindowTitle(program.path).c_str(), show);
    return instance;
}

}  // namespace
}  // namespace win16::detail

using namespace win16::detail;

// ShellExecute(parent, operation, file, parameters, directory, show): only the
// "open" operation (or none) is known. The parameters are split into the
// child's arguments by the DOS command-tail rules; the child runs in
// `directory`. Results: 2 file not found; 3 path not found (the directory or
// a path component is missing); 5 access denied, which includes a file
// without the owner's execute permission; 8 out of memory or descriptors;
// 11 not a program format that the system runs (ENOEXEC); 26 the file is
// being written; 31 another operation, or another failure; else the new
// task's instance. `parent` owns no box here: failures are results only.
WIN16_API HINSTANCE ShellExecute(HWND /*parent*/, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                 int show)
{
    return Execute(operation, file, parameters, directory, show, nullptr);
}

// ShellExecuteWithSetup: ShellExecute, and the child's standard error, extra
// environment and hand-over pipe as `setup` says (see shellchild.h). The
// caller's own environment and descriptors are not touched.
WIN16_API HINSTANCE ShellExecuteWithSetup(HWND /*parent*/, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                                          LPCSTR directory, int show, const ShellChildSetup* setup)
{
    return Execute(operation, file, parameters, directory, show, setup);
}
