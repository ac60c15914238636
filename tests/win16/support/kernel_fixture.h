// What the KERNEL, SHELL and loader tests share: a private temporary folder
// that also serves as the Windows directory, and a layer reset before and
// after each case.
#pragma once

#include "support/environment.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "win16/testctl.h"
#include "win16/windows.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16_kernel_test {

// The file's lines without their line feeds; none when it is missing.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

// Each case starts from a reset layer, in its own folder, with WINDIR naming
// the folder's "windows" subfolder.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Folder() const { return m_folder.Path(); }
    std::filesystem::path WindowsDir() const { return Folder() / "windows"; }

private:
    pgpkw::test::ScratchDir m_folder{"win16-kernel"};
    std::optional<pgpkw::test::ScopedEnvironment> m_windir;
};

}  // namespace win16_kernel_test
