// Running the real launcher (or any program) as a child process with an
// environment of the test's making.
#pragma once

#include "support/process.h"

#include <map>
#include <string>
#include <vector>

namespace launchertest {

using pgpkw::test::ProcessRequest;
using pgpkw::test::ProcessResult;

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

// The handles a launched program gets unless the test says otherwise:
// standard input from /dev/null, as a mail client leaves it.
ProcessRequest DefaultOptions();

// Runs argv (argv[0] is the program's path) with this environment and the
// options' handles, current directory and limits.
ProcessResult Launch(const std::vector<std::string>& argv, const ChildEnvironment& environment,
                     ProcessRequest options = DefaultOptions());

}  // namespace launchertest
