// The signature advisory that DECRYPT_FILE writes behind PGP's text: three
// lines, each ended by CR LF, of which the first and the last are settings of
// PGPKW.INI (section General) beside the library, and the middle one PGP's
// verdict line. Every line of the mail and of PGP's text that begins with
// either setting is dash-escaped ("- " in front), so in a decrypted message
// the only line that begins with the EndPGPAdvise text is the library's own.
#pragma once

namespace pgpkw {

inline constexpr char kSettingsFileName[] = "PGPKW.INI";
inline constexpr char kSettingsSectionName[] = "General";
inline constexpr char kBeginAdviseKey[] = "BeginPGPAdvise";
inline constexpr char kBeginAdviseDefault[] = "-----BEGIN PGPKW SIGNATURE ADVISORY-----";
inline constexpr char kEndAdviseKey[] = "EndPGPAdvise";
inline constexpr char kEndAdviseDefault[] = "-----END PGPKW SIGNATURE ADVISORY-----";

}  // namespace pgpkw
