// Running kwhost with fakepgp, and the check after every test.
#include "host_fixture.h"
#include "support/files.h"
#include "support/process.h"

#include <cstdlib>
#include <filesystem>

namespace host {

namespace {

const char* const kPassedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

}  // namespace

void HostTest::SetUp()
{
    m_scratch.emplace("kwhost-test");
    m_root = m_scratch->Path();
    m_temp = m_scratch->MakeDirectory("temp");
    m_scratch->MakeDirectory("windows");
    m_scratch->MakeDirectory("work");
}

void HostTest::TearDown()
{
    std::vector<std::string> leftovers = pgpkw::test::LibraryTempFiles(m_temp);
    EXPECT_TRUE(leftovers.empty()) << "files of the library left in TEMP: " << ::testing::PrintToString(leftovers);
    m_scratch.reset();
}

std::string HostTest::WriteWork(const std::string& name, const std::string& contents) const
{
    WriteFile(Work(name), contents);
    return Work(name);
}

std::vector<std::string> HostTest::Environment(const std::vector<std::string>& extra) const
{
    std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin",    "HOME=" + m_root,
        "TEMP=" + m_temp,        "WINDIR=" + m_root + "/windows",
        "PGPPATH=" FAKEPGP_PATH, "FAKEPGP_RECORD=" + PgpRunsPath(),
    };
    for (const char* name : kPassedThrough)
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    for (const std::string& entry : extra) {
        std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(environment, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
        environment.push_back(entry);
    }
    return environment;
}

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
