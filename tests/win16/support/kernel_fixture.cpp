// The KERNEL tests' fixture.
#include "win16/support/kernel_fixture.h"

#include <fstream>

namespace win16_kernel_test {

// A last line without a line feed still counts, and a carriage return stays in its line.
std::vector<std::string> ReadLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

void KernelTest::SetUp()
{
    win16::test::Reset();
    // Creates one level only; the folder above already exists as a member of the fixture.
    std::filesystem::create_directory(WindowsDir());
    m_windir.emplace("WINDIR", WindowsDir().string());
}

void KernelTest::TearDown()
{
    m_windir.reset();
    win16::test::Reset();
}

}  // namespace win16_kernel_test
