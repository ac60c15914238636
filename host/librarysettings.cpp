// Reading the library's settings as the library does: the profile rules of
// the Windows layer, the same defaults and buffer sizes.
#include "librarysettings.h"

#include "pgpkw/settings.h"
#include "win16/windows.h"

namespace kwhost {

namespace {

std::string Read(const std::string& file, const pgpkw::HostSetting& setting)
{
    char value[pgpkw::kSettingSize] = {};
    GetPrivateProfileString(pgpkw::kSettingsSectionName, setting.key, setting.fallback, value, sizeof value,
                            file.c_str());
    return value;
}

}  // namespace

LibrarySettings ReadLibrarySettings(const std::string& libraryFolder)
{
    const std::string file = libraryFolder + "/" + pgpkw::kSettingsFileName;
    return {Read(file, pgpkw::kBeginAdviseSetting), Read(file, pgpkw::kEndAdviseSetting),
            Read(file, pgpkw::kGoodSigSetting), Read(file, pgpkw::kBadSigSetting), Read(file, pgpkw::kNoKeySigSetting)};
}

bool BeginsWith(std::string_view line, const std::string& marker)
{
    return !marker.empty() && line.starts_with(marker);
}

}  // namespace kwhost
