// The settings of PGPKW.INI: their keys, defaults and buffers.
#pragma once

#include "exports/globals.h"

namespace pgpkw {

// The profile section that holds every setting.
inline constexpr char kSettingsSection[] = "General";

// Every setting at its default.
void ApplyDefaultSettings(Settings& settings);

// Reads every setting from the profile file `iniPath`, in table order; a
// missing file or key gives the default.
void ReadSettings(Settings& settings, const char* iniPath);

}  // namespace pgpkw
