// Running a program as a child with an exact environment and standard
// handles of the test's making, and collecting what it wrote.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace pgpkw::test {

struct ProcessRequest {
    std::vector<std::string> argv;         // argv[0] is the program's path
    std::vector<std::string> environment;  // NAME=value, the whole environment
    std::string input;                     // standard input, through a pipe
    // When set, standard input is this file opened for reading instead.
    std::optional<std::string> inputFile;
    // When set, standard output or error goes to this file (made or
    // emptied) instead of being collected, and `out` or `err` stays empty.
    std::optional<std::string> outputFile;
    std::optional<std::string> errorFile;
    // When set, readable on descriptor 3 (the pass phrase channel), all of it
    // waiting before the child starts.
    std::optional<std::string> fd3;
    std::string currentDirectory;  // empty: the test's own
    // RLIMIT_NOFILE for the child, to make duplicating a handle fail.
    std::optional<rlim_t> openFileLimit;
    // Starts the child with its standard output closed.
    bool closeStandardOutput = false;
    // A child still running then is killed and the run throws.
    std::chrono::seconds deadline{90};
};

struct ProcessResult {
    int exitCode = -1;  // -1 when the child did not exit by itself
    int signal = 0;     // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Runs the child to its end. Its standard output and error are files, read
// when it has ended: programs it leaves running cannot hold the run up. It
// gets no descriptor of the test's beyond those of the request.
ProcessResult RunProcess(const ProcessRequest& request);

// This process's own environment, for a child that is to inherit it.
std::vector<std::string> InheritedEnvironment();

}  // namespace pgpkw::test
