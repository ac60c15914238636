// The launcher tests' child environment and their runs of a program.
#include "child_environment.h"

// Makes the environment and handles that a test's child process starts with. The constructor
// copies the test process's variables once and drops those that would steer a run; Set and Unset
// then change that copy. Launch turns it into NAME=value entries and puts these and argv into its
// own copy of the options before the process runs.
extern char** environ;

namespace launchertest {

namespace {

bool SteersTheRun(const std::string& name)
{
    static const char* const kNames[] = {"TEMP",      "TMP",         "TZ",          "PGPPASS",
                                         "PGPPASSFD", "PGPKWPASSFD", "PGPKWPASSTO", "COMSPEC"};
    for (const char* steering : kNames)
        if (name == steering)
            return true;
    return name.rfind("FAKEPGP_", 0) == 0;
}

}  // namespace

ChildEnvironment::ChildEnvironment()
{
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::size_t equals = text.find('=');
        if (equals == std::string::npos || SteersTheRun(text.substr(0, equals)))
            continue;
        // Only the first '=' splits an entry, so A=b=c gives the name A and the value b=c.
        m_variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
}

std::vector<std::string> ChildEnvironment::Entries() const
{
    std::vector<std::string> entries;
    for (const auto& [name, value] : m_variables)
        entries.push_back(name + "=" + value);
    return entries;
}

ProcessRequest DefaultOptions()
{
    ProcessRequest options;
    options.inputFile = "/dev/null";
    return options;
}

ProcessResult Launch(const std::vector<std::string>& argv, const ChildEnvironment& environment, ProcessRequest options)
{
    options.argv = argv;
    options.environment = environment.Entries();
    return pgpkw::test::RunProcess(options);
}

}  // namespace launchertest
