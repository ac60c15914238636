// Telling a signed message from an encrypted one by its first bytes, as the
// units they are: armoured, clear-signed or binary, behind other text, and
// input that ends before it tells.
#include "messagekind.h"

#include <gtest/gtest.h>

#include <string>

namespace pgpkw::kwpgp {
namespace {

struct KindCase {
    const char* name;
    std::string head;
    bool whole;
    MessageKind kind;
};

// "hQ" opens a packet of tag 1 (a session key for a public key), "jA" one of
// tag 3 (for a pass phrase), "owG" a compressed packet, "kA" a one-pass
// signature, "wV" new-format tag 1.
const std::string kMessage = "-----BEGIN PGP MESSAGE-----\n";

TEST(KindOfMessage, TheFirstPacketDecides)
{
    const KindCase cases[] = {
        {"encrypted to a key", kMessage + "\nhQIMA+abc\n", false, MessageKind::Encrypted},
        {"encrypted with a pass phrase", kMessage + "\njA0ECQMC\n", false, MessageKind::Encrypted},
        {"new-format packet header", kMessage + "\nwV4DAAAA\n", false, MessageKind::Encrypted},
        {"signed and compressed", kMessage + "\nowGbwMvMwC\n", false, MessageKind::Signed},
        {"one-pass signature", kMessage + "\nkA0DAAgB\n", false, MessageKind::Signed},
        {"header lines and CR LF", kMessage + "Version: x\r\nComment: y\r\n\r\nhQIMA\r\n", false,
         MessageKind::Encrypted},
        {"clear-signed behind a mail header", "From: a\n\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n", false,
         MessageKind::Signed},
        {"the first armour line decides", "-----BEGIN PGP SIGNED MESSAGE-----\n" + kMessage + "\nhQ\n", false,
         MessageKind::Signed},
        {"binary, encrypted", "\x85\x01\x0c", false, MessageKind::Encrypted},
        {"binary, signed", "\xa3\x01", false, MessageKind::Signed},
        {"a key block", "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmQ\n", false, MessageKind::Unknown},
        {"no digits of base64", kMessage + "\n*not armour\n", false, MessageKind::Unknown},
        {"an unknown packet", kMessage + "\nqA\n", false, MessageKind::Unknown},
        {"text alone", "Meet me at noon.\n", true, MessageKind::Unknown},
        {"nothing", "", true, MessageKind::Unknown},
        {"the armour line is cut", "text\n-----BEGIN PGP SIG", false, MessageKind::NeedsMore},
        {"the header lines are cut", kMessage + "Version: x\n", false, MessageKind::NeedsMore},
        {"the body is cut", kMessage + "\nh", false, MessageKind::NeedsMore},
        {"the body is cut at the end", kMessage + "\nh", true, MessageKind::Unknown},
        {"nothing yet", "", false, MessageKind::NeedsMore},
    };
    for (const KindCase& row : cases)
        EXPECT_EQ(KindOfMessage(row.head, row.whole), row.kind) << row.name;
}

}  // namespace
}  // namespace pgpkw::kwpgp
