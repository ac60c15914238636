// The folders of a kwhost test, its environment, and the check after it.
#include "support/kwhost_fixture.h"

#include "support/files.h"

#include <cstdlib>

namespace pgpkw::test {

namespace {

// Builds the surroundings of one kwhost run and checks them afterwards. SetUp makes the folders,
// KwhostEnvironment points HOME, TEMP and WINDIR at them, and TearDown looks in TEMP before the
// scratch folder goes. The sanitizer options named here are copied from the test's environment
// when set.
const char* const kPassedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

}  // namespace

void KwhostTest::SetUp()
{
    m_scratch.emplace(m_scratchPrefix);
    m_root = m_scratch->Path();
    m_temp = m_scratch->MakeDirectory("temp");
    m_windows = m_scratch->MakeDirectory("windows");
    m_scratch->MakeDirectory("work");
}

void KwhostTest::TearDown()
{
    // Listed before the reset below, which deletes the folder. EXPECT rather than ASSERT lets that
    // reset run even when files are left.
    std::vector<std::string> leftovers = LibraryTempFiles(m_temp);
    EXPECT_TRUE(leftovers.empty()) << "files of the library left in TEMP: " << ::testing::PrintToString(leftovers);
    m_scratch.reset();
}

std::string KwhostTest::WriteWork(const std::string& name, const std::string& contents) const
{
    WriteFile(Work(name), contents);
    return Work(name);
}

std::vector<std::string> KwhostTest::KwhostEnvironment(const std::vector<std::string>& entries) const
{
    std::vector<std::string> environment = {"HOME=" + m_root, "TEMP=" + m_temp, "WINDIR=" + m_windows};
    for (const char* name : kPassedThrough)
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    for (const std::string& entry : entries) {
        // The name keeps its '=': "TEMP=/x" replaces "TEMP=..." but leaves "TEMPLATE=..." alone.
        // Each entry must therefore hold an '='.
        std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(environment, [&](const std::string& old) { return old.starts_with(name); });
        environment.push_back(entry);
    }
    return environment;
}

}  // namespace pgpkw::test
