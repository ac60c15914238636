// The settings of PGPKW.INI (section General, beside the library) that a host
// needs to read the library's answers as the library does: the first and
// last lines of the signature advisory that DECRYPT_FILE writes behind PGP's
// text (the middle one is PGP's verdict line, each ended by CR LF), and the
// texts with which a verdict line begins. Every line of the mail and of PGP's
// text that begins with either advisory line is dash-escaped ("- " in
// front), so in a decrypted message the only line that begins with the
// EndPGPAdvise text is the library's own. Each setting holds at most 79
// characters.
#pragma once

#include <cstddef>

namespace pgpkw {

inline constexpr char kSettingsFileName[] = "PGPKW.INI";
inline constexpr char kSettingsSectionName[] = "General";
inline constexpr std::size_t kSettingSize = 80;

struct HostSetting {
    const char* key;
    const char* fallback;
};

inline constexpr HostSetting kBeginAdviseSetting = {"BeginPGPAdvise", "-----BEGIN PGPKW SIGNATURE ADVISORY-----"};
inline constexpr HostSetting kEndAdviseSetting = {"EndPGPAdvise", "-----END PGPKW SIGNATURE ADVISORY-----"};
inline constexpr HostSetting kGoodSigSetting = {"GoodSig", "Good signature from"};
inline constexpr HostSetting kBadSigSetting = {"BadSig", "WARNING: Bad signature"};
inline constexpr HostSetting kNoKeySigSetting = {"NoKeySig", "WARNING: Can't find the right public key"};

}  // namespace pgpkw
