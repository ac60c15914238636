// Reading /proc/<pid>/stat.
#include "support/proc.h"

#include "support/files.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace pgpkw::test {

// Turns /proc into process states and ids. ReadProcessStatus hands the file's text to
// ParseProcessStatus; a process that has gone gives an empty text, which has no ')' and so becomes
// nullopt.
std::optional<ProcessStatus> ParseProcessStatus(const std::string& stat)
{
    // "pid (name) state ppid pgrp ...", where the name may hold blanks and
    // parentheses.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    // Starts after the last ')': "7 (a) b) S 1 7" gives state S, parent 1, group 7.
    std::istringstream fields(stat.substr(nameEnd + 1));
    ProcessStatus status;
    if (!(fields >> status.state >> status.parent >> status.group))
        return std::nullopt;
    return status;
}

std::optional<ProcessStatus> ReadProcessStatus(pid_t pid)
{
    return ParseProcessStatus(ReadFile("/proc/" + std::to_string(pid) + "/stat"));
}

std::vector<pid_t> ListedProcesses()
{
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        // Names that are not numbers, such as "self", give 0 and are dropped.
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

}  // namespace pgpkw::test
