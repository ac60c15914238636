// ShellExecute: starts a program as a child task whose DOS window exists
// before the call returns. RegQueryValue, the shell's other call, lives in
// registry.cpp.
#include "internal.h"
#include "kernel/kernel.h"
#include "shell/shell.h"

#include "cmdtail.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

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
WIN16_API HINSTANCE ShellExecute(HWND /*parent*/, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                                 LPCSTR directory, int show)
{
    if (!IsOpenOperation(operation))
        return kShellNoAssociation;
    const ResolvedProgram program = ResolveProgram(file, directory);
    if (program.error != 0)
        return program.error;
    const HINSTANCE instance = NewInstanceHandle();
    if (instance == 0)
        return kShellOutOfMemory;

    const SpawnOutcome child =
        SpawnChild(program.path, pgpkw::SplitCommandTail(parameters != nullptr ? parameters : ""), directory);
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
