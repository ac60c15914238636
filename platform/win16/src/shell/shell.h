// The two halves of ShellExecute: finding the program file, and starting it
// as a child process.
#pragma once

#include "win16/windows.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace win16::detail {

// ShellExecute's error results (32 or less).
enum ShellError : HINSTANCE {
    kShellFileNotFound = 2,
    kShellPathNotFound = 3,
    kShellAccessDenied = 5,  // also: no owner execute permission
    kShellOutOfMemory = 8,
    kShellBadFormat = 11,
    kShellSharingViolation = 26,
    kShellNoAssociation = 31,  // an operation other than "open", or another failure
};

struct ResolvedProgram {
    std::string path;  // absolute; empty on failure
    HINSTANCE error;   // 0, or a ShellError
};

// Finds `file` as ShellExecute does: a name with '/' is taken as a path,
// relative to `directory` when it is relative; a bare name is looked for in
// `directory` (the current directory when none is given), then in each
// directory of PATH. The file must carry the owner's execute permission.
ResolvedProgram ResolveProgram(const char* file, const char* directory);

enum class SpawnStage { Started, Fork, Directory, Descriptors, Exec };

struct SpawnOutcome {
    pid_t pid;         // the child, when stage is Started
    SpawnStage stage;  // where the start failed, otherwise
    int error;         // errno of that failure
};

// The descriptor at which a child finds what was handed over to it.
inline constexpr int kHandOverDescriptor = 3;

// What a child gets beyond the defaults of SpawnChild.
struct ChildExtras {
    int standardError = -1;                // the child's standard error; -1: inherited
    int handOver = -1;                     // becomes the child's kHandOverDescriptor; -1: none
    std::vector<std::string> environment;  // the child's whole environment; empty: inherited
};

// Starts `program` with argv[0] = `program` and `arguments` after it, in
// `directory` (inherited when null or empty), with standard input from
// /dev/null, standard output inherited, standard error, the hand-over
// descriptor and the environment as `extras` say, and every other descriptor
// closed. Returns only once the program runs or has failed to start.
SpawnOutcome SpawnChild(const std::string& program, const std::vector<std::string>& arguments, const char* directory,
                        const ChildExtras& extras = {});

}  // namespace win16::detail
