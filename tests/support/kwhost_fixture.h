// The fixture of every suite that runs kwhost: each test gets a fresh
// scratch folder with TEMP, an empty Windows directory and a work folder for
// its messages, and kwhost gets only the environment that the test gives it
// (the sanitizers' options passed through). Afterwards no file of the
// library may remain in TEMP. A suite adds the PGP that kwhost runs: the
// stand-in (tests/host) or a real one on a throwaway key ring (tests/e2e).
#pragma once

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pgpkw::test {

class KwhostTest : public ::testing::Test {
protected:
    // `scratchPrefix` begins the name of each test's scratch folder.
    explicit KwhostTest(std::string scratchPrefix) : m_scratchPrefix(std::move(scratchPrefix)) {}

    void SetUp() override;
    void TearDown() override;

    const std::string& Root() const { return m_root; }
    std::string Work(const std::string& name) const { return m_root + "/work/" + name; }
    std::string WriteWork(const std::string& name, const std::string& contents) const;

    // HOME, TEMP and WINDIR of the test and the sanitizers' options, then
    // `entries` (NAME=value), each in place of one of the same name before it.
    std::vector<std::string> KwhostEnvironment(const std::vector<std::string>& entries) const;

private:
    std::string m_scratchPrefix;
    std::optional<ScratchDir> m_scratch;
    std::string m_root;
    std::string m_temp;
    std::string m_windows;
};

}  // namespace pgpkw::test
