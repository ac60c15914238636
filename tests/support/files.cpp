// Files of the tests' making and the files they check.
#include "support/files.h"

#include "posix/io.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw::test {

// Reads and writes whole files for the tests, and finds files by name. ReadFile goes through
// ReadFileIfPresent, so both share one read loop and differ only in how they report a file that
// cannot be opened. WriteFile throws instead, so a test does not go on without its input.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& path)
{
    // Plain reads: /proc files of a process that ends meanwhile fail with
    // ESRCH, which a stream would throw for.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t got = posix::ReadOnce(fd, buffer, sizeof buffer);
        // An error ends the loop as the end of the file does: the bytes read so far are returned,
        // not nullopt.
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::string ReadFile(const std::filesystem::path& path)
{
    return ReadFileIfPresent(path).value_or(std::string());
}

void WriteFile(const std::filesystem::path& path, std::string_view contents, mode_t mode)
{
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        if (!file)
            throw std::runtime_error("cannot write " + path.string());
    }
    // Set after the stream's scope has closed the file, so a mode without write permission does
    // not hinder the writing. An existing file would otherwise keep its old mode.
    if (::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot chmod " + path.string());
}

bool FileExists(const std::filesystem::path& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> LibraryTempFiles(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("KW", 0) == 0)
            names.push_back(name);
    }
    return names;
}

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty entry in PATH means the current folder, so "sh" is tried there as "./sh".
        std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}  // namespace pgpkw::test
