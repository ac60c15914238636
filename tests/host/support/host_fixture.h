// kwhost's fixture, on the kwhost one (support/kwhost_fixture.h): the
// build's kwhost with the stand-in PGP, fakepgp (through PGPPATH), told what
// to do by FAKEPGP_* settings, which records each of its runs.
#pragma once

#include "support/files.h"
#include "support/kwhost_fixture.h"
#include "support/process.h"
#include "support/text.h"
#include "fakepgp/fakepgp_record.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

// The shared test support, as kwhost's tests name it.
using pgpkw::test::Contains;
using pgpkw::test::FileExists;
using pgpkw::test::ProcessRequest;
using pgpkw::test::ProcessResult;
using pgpkw::test::ReadFile;
using pgpkw::test::RunProcess;
using pgpkw::test::WriteFile;

struct RunOptions {
    std::optional<std::string> fd3;        // text readable on descriptor 3
    std::vector<std::string> environment;  // NAME=value added or replacing
    std::string input;                     // standard input
};

class HostTest : public pgpkw::test::KwhostTest {
protected:
    HostTest() : KwhostTest("kwhost-test") {}

    // kwhost with these arguments; `program` replaces the build's kwhost.
    ProcessResult Kwhost(const std::vector<std::string>& arguments, const RunOptions& options = {},
                         const std::string& program = PGPKW_BIN_DIR "/kwhost");
    // The environment that Kwhost gives, for runs of kwhost by other means.
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;
    std::vector<fakepgp::Record> PgpRuns() const;
    std::string PgpRunsPath() const { return Root() + "/pgp-runs"; }
};

}  // namespace host
