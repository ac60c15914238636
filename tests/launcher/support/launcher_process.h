// Running the real launcher (or any program) as a child process with an
// environment of the test's making, and collecting what it wrote.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace launchertest {

// The test process's environment without the variables that steer the
// launcher or the stand-in PGP; each test adds its own.
class ChildEnvironment {
public:
    ChildEnvironment();
    void Set(const std::string& name, const std::string& value) { m_variables[name] = value; }
    void Unset(const std::string& name) { m_variables.erase(name); }
    std::vector<std::string> Entries() const;

private:
    std::map<std::string, std::string> m_variables;
};

struct LaunchOptions {
    std::string currentDirectory;
    std::string standardInput = "/dev/null";
    // RLIMIT_NOFILE for the child, to make duplicating a handle fail.
    std::optional<rlim_t> openFileLimit;
    // Starts the child with its standard output closed.
    bool closeStandardOutput = false;
    // Bytes that wait for the child on a pipe whose read end is its
    // descriptor 3 (the library's pass phrase channel; the test names it in
    // PGPKWPASSFD).
    std::optional<std::string> handOver;
};

struct LaunchResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    int signal = 0;
    std::string standardOutput;
    std::string standardError;
};

// argv[0] is the program's path.
LaunchResult Launch(const std::vector<std::string>& argv, const ChildEnvironment& environment,
                    const LaunchOptions& options);

}  // namespace launchertest
