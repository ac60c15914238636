// A fixture for runs of the real launcher: a fresh temp directory (TEMP), a
// work folder as the current directory (the library directory), a record
// file for the stand-in PGP, and helpers to write job files and run.
#pragma once

#include "fakepgp/fakepgp_record.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "child_environment.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace launchertest {

inline constexpr char kJobName[] = "KW000001";
inline constexpr char kLauncherPath[] = PGPKW_BIN_DIR "/pgpkwdos";

using JobLines = std::array<std::string, 6>;

// The six lines with CR LF after each, as the library writes them.
std::string JobText(const JobLines& lines, const char* lineEnd = "\r\n");

class LauncherTest : public ::testing::Test {
protected:
    LauncherTest();

    // A job that runs the stand-in PGP with "+bat -f" and no redirection.
    static JobLines DefaultJob();

    // Writes the job file into the temp directory and returns its path.
    std::string WriteJob(const std::string& text, const std::string& name = kJobName) const;
    std::string WriteJob(const JobLines& lines) const { return WriteJob(JobText(lines)); }

    // Runs the launcher with these arguments after argument zero.
    ProcessResult Run(const std::vector<std::string>& arguments = {kJobName});

    std::optional<std::string> JobFile(const std::string& name = kJobName) const;
    std::vector<fakepgp::Record> Records() const { return fakepgp::ReadRecords(m_recordPath); }
    // The only record; fails the test when there is not exactly one.
    fakepgp::Record OnlyRecord() const;

    // "<name>: <text>\n\a", the launcher's message for a failed operation.
    static std::string Message(const std::string& name, const std::string& text);

    pgpkw::test::ScratchDir scratch;
    std::string tempDir;
    std::string workDir;
    ChildEnvironment env;
    ProcessRequest options = DefaultOptions();

private:
    std::string m_recordPath;
};

}  // namespace launchertest
