// The key management dialog (template 104): the message's public key block in
// an edit box, and the two buttons that hand it, or a user ID, to PGP. The
// ids are public: a host that acts on the dialog (kwhost's actions) uses them.
#pragma once

#include "win16/windows.h"

namespace pgpkw {

inline constexpr WORD kKeyDialog = 104;
inline constexpr int kKeyText = 1007;
inline constexpr int kKeyCheckButton = 1005;
inline constexpr int kKeyAddButton = 1006;

// "&Check for Key" is enabled only while the box holds at most this many
// characters on one line.
inline constexpr LRESULT kUserIdLimit = 90;

}  // namespace pgpkw
