// The library's settings that kwhost reads itself, to tell the library's
// advisory in a decrypted message and the kind of a verdict line.
#pragma once

#include <string>
#include <string_view>

namespace kwhost {

struct LibrarySettings {
    std::string beginAdvise;
    std::string endAdvise;
    std::string goodSig;
    std::string badSig;
    std::string noKeySig;
};

// From PGPKW.INI in the library's folder, with the library's defaults for
// what it does not set.
LibrarySettings ReadLibrarySettings(const std::string& libraryFolder);

// Whether `line` begins with `marker` (an empty marker begins nothing).
bool BeginsWith(std::string_view line, const std::string& marker);

}  // namespace kwhost
