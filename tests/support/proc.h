// What /proc tells of other processes: for tests that look for the children
// a run left, and for the state they are in.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pgpkw::test {

struct ProcessStatus {
    std::string state;  // "R", "S", "T", "Z", ...
    pid_t parent = 0;
    pid_t group = 0;
};

// The fields of a /proc/<pid>/stat text; nullopt when it is none.
std::optional<ProcessStatus> ParseProcessStatus(const std::string& stat);
// The process's state, parent and group; nullopt once it has gone.
std::optional<ProcessStatus> ReadProcessStatus(pid_t pid);
// Every process that /proc lists now.
std::vector<pid_t> ListedProcesses();

}  // namespace pgpkw::test
