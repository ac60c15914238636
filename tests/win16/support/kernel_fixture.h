// What the KERNEL, SHELL and loader tests share: a private temporary folder
// that also serves as the Windows directory, files written into it, scoped
// environment variables, and a layer reset before and after each case.
#pragma once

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

// A fresh folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Sets (or, with nullopt, unsets) an environment variable for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

void WriteFile(const std::filesystem::path& path, std::string_view content, mode_t mode = 0644);
std::string ReadFile(const std::filesystem::path& path);
// The file's lines without their line feeds; none when it is missing.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

// Each case starts from a reset layer, in its own folder, with WINDIR naming
// the folder's "windows" subfolder.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& Folder() const { return m_folder.Path(); }
    std::filesystem::path WindowsDir() const { return Folder() / "windows"; }

private:
    TempDir m_folder;
    std::optional<ScopedEnv> m_windir;
};

}  // namespace win16_kernel_test
