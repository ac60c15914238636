// A fresh folder (mode 0700), under the system's temp folder unless told
// another, for one test, suite or program, removed with everything in it when the object goes, whichever way
// the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pgpkw::test {

class ScratchDir {
public:
    explicit ScratchDir(std::string_view prefix = "pgpkw-test",
                        const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes `content` to the file `name` in this folder and returns its path.
    std::string Write(const std::string& name, std::string_view content, mode_t mode = 0644) const;
    // Makes the folder `name` (and its parents) in this folder and returns its path.
    std::string MakeDirectory(const std::string& name) const;

private:
    std::string m_path;
};

}  // namespace pgpkw::test
