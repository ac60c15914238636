// Whole-file reads and writes, and looking a program up on PATH.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

namespace pgpkw::test {

// The file's bytes; nullopt when it cannot be opened.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& path);
// The file's bytes; empty when it cannot be opened.
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's content and then gives it `mode` exactly (no umask);
// throws when either fails.
void WriteFile(const std::filesystem::path& path, std::string_view contents, mode_t mode = 0644);
// True for anything at the path, a dangling link included.
bool FileExists(const std::filesystem::path& path);
// The names in `directory` that begin with "KW", as the library's temporary
// files do.
std::vector<std::string> LibraryTempFiles(const std::string& directory);
// The first executable file of this name in the directories of PATH; empty
// when there is none.
std::string FindOnPath(const std::string& name);

}  // namespace pgpkw::test
