// Running kwhost with fakepgp.
#include "host_fixture.h"

namespace host {

// The fixture's own entries come first and `extra` after them, so a test's FAKEPGP_* settings join
// the PATH, PGPPATH and record path set here.
std::vector<std::string> HostTest::Environment(const std::vector<std::string>& extra) const
{
    std::vector<std::string> entries = {"PATH=/usr/bin:/bin", "PGPPATH=" FAKEPGP_PATH,
                                        "FAKEPGP_RECORD=" + PgpRunsPath()};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return KwhostEnvironment(entries);
}

// Going through Environment() makes fakepgp record to PgpRunsPath(), the file that PgpRuns() reads
// back. Records pile up there, so a test that counts single runs removes the file between them.
ProcessResult HostTest::Kwhost(const std::vector<std::string>& arguments, const RunOptions& options,
                               const std::string& program)
{
    ProcessRequest request;
    request.argv = {program};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.environment = Environment(options.environment);
    request.input = options.input;
    request.fd3 = options.fd3;
    return RunProcess(request);
}

std::vector<fakepgp::Record> HostTest::PgpRuns() const
{
    return fakepgp::ReadRecords(PgpRunsPath());
}

}  // namespace host
