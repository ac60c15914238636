// Whether the input's first PGP message is encrypted, from its first bytes.
// GnuPG checks a signed message in batch mode, where it stops at the first
// signature that fails; decrypting, which may need the pass phrase, runs it
// without, and it checks every signature packet that a sender put in. So a
// message that is only signed is verified, not decrypted.
#pragma once

#include <string_view>

namespace pgpkw::kwpgp {

enum class MessageKind {
    Encrypted,
    Signed,     // clear-signed, or a message whose first packet is no encryption's
    Unknown,    // no PGP message that these bytes tell of
    NeedsMore,  // the bytes end before they tell
};

// `head` is the start of the input, `whole` whether it is all of it. The
// first armour line decides ("SIGNED MESSAGE", or a "MESSAGE" by its first
// packet); input that begins with a packet header is binary.
MessageKind KindOfMessage(std::string_view head, bool whole);

}  // namespace pgpkw::kwpgp
