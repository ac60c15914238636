// kwhost of the build with the stand-in PGP: every test gets a fresh TEMP, an
// empty Windows directory, a work folder and fakepgp as PGP (through
// PGPPATH), told what to do by FAKEPGP_* settings. Afterwards no file of the
// library may remain in TEMP.
#pragma once

#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/text.h"
#include "fakepgp/fakepgp_record.h"

#include <gtest/gtest.h>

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

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Work(const std::string& name) const { return m_root + "/work/" + name; }
    std::string WriteWork(const std::string& name, const std::string& contents) const;
    const std::string& Root() const { return m_root; }

    // kwhost with these arguments; `program` replaces the build's kwhost.
    ProcessResult Kwhost(const std::vector<std::string>& arguments, const RunOptions& options = {},
                         const std::string& program = PGPKW_BIN_DIR "/kwhost");
    // The environment that Kwhost gives, for runs of kwhost by other means.
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;
    std::vector<fakepgp::Record> PgpRuns() const;
    std::string PgpRunsPath() const { return m_root + "/pgp-runs"; }

private:
    std::optional<pgpkw::test::ScratchDir> m_scratch;
    std::string m_root;
    std::string m_temp;
};

}  // namespace host
