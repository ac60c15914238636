// Running a program as a child with an exact environment, text on its
// standard input and on descriptor 3, and its standard output and error
// captured.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct ProcessRequest {
    std::vector<std::string> argv;         // argv[0] is the program's path
    std::vector<std::string> environment;  // NAME=value, the whole environment
    std::string input;                     // standard input
    std::optional<std::string> fd3;        // when set, readable on descriptor 3
};

struct ProcessResult {
    int exitCode = -1;  // 128 + the signal for a child killed by one
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const ProcessRequest& request);

// What could be read of the file; empty when it cannot be opened.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents, unsigned mode = 0644);
bool FileExists(const std::string& path);
// A fresh directory (mode 0700) under the system's temp folder.
std::string MakeScratchDirectory(const std::string& prefix);
void RemoveTree(const std::string& path);
// The names in `directory` that begin with "KW", as the library's temporary
// files do.
std::vector<std::string> LibraryTempFiles(const std::string& directory);
// The first executable file of this name in the directories of PATH.
std::string FindOnPath(const std::string& name);

}  // namespace e2e
