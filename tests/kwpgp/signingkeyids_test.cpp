// Reading the signers' key IDs out of a clear-signed message's signature
// block, as a unit: packets made here byte by byte, and a block that GnuPG
// made.
#include "signingkeyids.h"
#include "support/kwpgp_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kwpgp_test {
namespace {

using pgpkw::kwpgp::SigningKeyIds;

// The limit given to SigningKeyIds in these tests. It counts signatures, not keys: four signatures
// by one key still give that key's ID, and a fifth empties the result.
constexpr std::size_t kMost = 4;
// Key IDs are 16 upper-case hex digits, and results are compared as strings, so the case matters.
const std::string kIdA = "0123456789ABCDEF";
const std::string kIdB = "FEDCBA9876543210";

// Takes two hex digits for each byte, so "04AB" becomes the bytes 04 and AB. A digit that is not
// hex at the start of a pair makes std::stoi throw.
std::string BytesOf(const std::string& hex)
{
    std::string bytes;
    for (std::size_t at = 0; at < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

// The length byte also counts the type byte, hence the + 1: an issuer of 8 bytes gets the length
// 9. One length byte is enough only below 192.
std::string Subpacket(std::uint8_t type, const std::string& data)
{
    return std::string{static_cast<char>(data.size() + 1), static_cast<char>(type)} + data;
}

std::string Issuer(const std::string& keyId)
{
    return Subpacket(16, BytesOf(keyId));
}

// A v4 fingerprint that ends with the key ID.
std::string IssuerFingerprint(const std::string& keyId)
{
    // The version byte 4, then 12 made-up bytes and the 8 of the key ID, which make up the 20
    // bytes of a v4 fingerprint.
    return Subpacket(33, "\x04" + BytesOf("00112233445566778899AABB" + keyId));
}

std::string Area(const std::string& subpackets)
{
    // The length goes first in two bytes, the high one ahead. An empty area is thus two zero
    // bytes, not nothing.
    return std::string{static_cast<char>(subpackets.size() >> 8), static_cast<char>(subpackets.size())} + subpackets;
}

// A v4 signature packet (new-format header) with these subpacket areas and a
// made-up hash start and value.
std::string Signature(const std::string& hashed, const std::string& unhashed)
{
    std::string body = std::string{4, 0, 22, 8} + Area(hashed) + Area(unhashed) + "\xAB\xCD" + "\x00\x08\x55";
    return std::string{'\xC2', static_cast<char>(body.size())} + body;
}

// A v3 signature packet, as PGP 2 made them (old-format header).
std::string SignatureV3(const std::string& keyId)
{
    // The key ID stands at a fixed place, behind seven bytes, and not in a subpacket, so a reader
    // needs a path of its own for version 3.
    std::string body =
        std::string{3, 5, 0, 0, 0, 0, 0} + BytesOf(keyId) + std::string{1, 1, '\xAB', '\xCD', 0, 8, 0x55};
    return std::string{'\x89', 0, static_cast<char>(body.size())} + body;
}

std::string ClearSigned(const std::string& packets)
{
    return "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\nMeet me.\n" + e2e::Armour(packets, "SIGNATURE");
}

TEST(SigningKeyIds, NamesTheKeysOfEveryWholeSignature)
{
    const std::string byA = Signature(IssuerFingerprint(kIdA), Issuer(kIdA));
    // Everything from the armour's end line on is dropped, so the block begins but never closes.
    const std::string cutOff = ClearSigned(byA).substr(0, ClearSigned(byA).find("-----END"));
    // One unreadable packet empties the result even when a whole signature stands ahead of it,
    // while a block that is cut off does not take away what an earlier whole block named.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> keyIds;
    } cases[] = {
        {"issuer and issuer fingerprint", ClearSigned(byA), {kIdA}},
        {"the issuer fingerprint alone", ClearSigned(Signature(IssuerFingerprint(kIdB), "")), {kIdB}},
        {"the issuer alone, unhashed", ClearSigned(Signature("", Issuer(kIdB))), {kIdB}},
        {"two signers, in their order", ClearSigned(byA + Signature("", Issuer(kIdB))), {kIdA, kIdB}},
        {"one signer twice is named once", ClearSigned(byA + byA), {kIdA}},
        {"a version 3 signature", ClearSigned(SignatureV3(kIdB)), {kIdB}},
        {"CR LF lines, text around", "From: x\r\n\r\n" + ClearSigned(byA) + "-- \nx\n", {kIdA}},
        {"two blocks", ClearSigned(byA) + ClearSigned(SignatureV3(kIdB)), {kIdA, kIdB}},
        {"a block cut off behind a whole one", ClearSigned(byA) + cutOff, {kIdA}},
        {"as many signatures as are allowed", ClearSigned(byA + byA + byA + byA), {kIdA}},
        // Nothing to list ahead.
        {"one signature more", ClearSigned(byA + byA + byA + byA + byA), {}},
        {"a block cut off", cutOff, {}},
        {"no block", "-----BEGIN PGP SIGNED MESSAGE-----\n\nMeet me.\n", {}},
        {"a signature without issuer", ClearSigned(Signature(Subpacket(2, "\x60\x00\x00\x00"), "")), {}},
        {"a packet that is no signature",
         ClearSigned(byA + "\xCB\x03"
                           "b\x00\x00"),
         {}},
        {"a subpacket longer than its area", ClearSigned(Signature(std::string{10, 16} + BytesOf(kIdA), "")), {}},
        {"a packet longer than the block", ClearSigned(byA.substr(0, byA.size() - 1)), {}},
        {"a signature version 5", ClearSigned("\xC2\x01\x05"), {}},
        {"a wrong base64 digit", "-----BEGIN PGP SIGNATURE-----\n\nwsB*\n-----END PGP SIGNATURE-----\n", {}},
        {"nothing", "", {}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(SigningKeyIds(row.text, kMost), row.keyIds) << row.name;
}

TEST(SigningKeyIds, ReadsTheBlockThatGnuPGMade)
{
    // The last 16 hex digits of a v4 fingerprint are the long key ID, the form that SigningKeyIds
    // returns.
    std::string fingerprint = SharedRing().Home().Fingerprint(kAlice);
    EXPECT_EQ(SigningKeyIds(SharedRing().Mail().aliceSigned, kMost),
              std::vector<std::string>{fingerprint.substr(fingerprint.size() - 16)});
}

}  // namespace
}  // namespace kwpgp_test
