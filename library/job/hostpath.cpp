// Making the host's relative paths whole.
#include "job/hostpath.h"

#include "files/fileerror.h"

#include <filesystem>
#include <system_error>

namespace pgpkw {

bool WholeHostPath(const char* path, std::string& whole, HWND owner)
{
    whole = path != nullptr ? path : "";
    // An empty path names no file; the operation fails on it as before.
    if (whole.empty() || whole.front() == '/')
        return true;
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(whole, error);
    if (error) {
        WarnFileError(owner, whole.c_str(), error.value());
        return false;
    }
    whole = full.string();
    return true;
}

}  // namespace pgpkw
