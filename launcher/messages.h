// The launcher's messages, all on its standard error.
#pragma once

namespace pgpkw::launcher {

inline constexpr char kUsageText[] = "usage: <fileinTEMPdir> [<passphrase>]\n\a";
inline constexpr char kNoTempText[] = "TEMP environment variable not set!\n\a";

void PrintText(const char* text);

// The message for a failed operation on `name`: the name, ": ", the error
// number's text in the run-time's words, a line break and a BEL.
void PrintFailure(const char* name, int errorNumber);

}  // namespace pgpkw::launcher
