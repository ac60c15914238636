// Scratch folders that clean up after themselves.
#include "support/scratch_dir.h"

#include "support/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pgpkw::test {

// Makes a folder with a unique name and removes it with the object. mkdtemp replaces the X's in
// the pattern itself, so the pattern becomes the path that the other methods build on.
ScratchDir::ScratchDir(std::string_view prefix, const fs::path& parent)
{
    std::string pattern = (parent / prefix).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    m_path = pattern;
}

ScratchDir::~ScratchDir()
{
    // Tests take permissions away; give them back so that everything goes.
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Each folder gets its permissions back before the iterator steps into it, or its contents
    // could not be listed. Links are left out because the change would reach their targets,
    // perhaps outside this folder. Errors go to the error code, as a destructor must not throw.
    for (auto it = fs::recursive_directory_iterator(m_path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

std::string ScratchDir::Write(const std::string& name, std::string_view content, mode_t mode) const
{
    std::string path = *this / name;
    WriteFile(path, content, mode);
    return path;
}

std::string ScratchDir::MakeDirectory(const std::string& name) const
{
    std::string path = *this / name;
    // A folder that is already there is no error.
    fs::create_directories(path);
    return path;
}

}  // namespace pgpkw::test
