// OpenPGP data written byte by byte, for what gpg cannot be asked to make:
// armour around any packets (and the packets out of armour, to alter them),
// and keys without a user ID.
#pragma once

#include <cstddef>
#include <string>

namespace e2e {

// `packets` armoured as "-----BEGIN PGP <label>-----", with their CRC-24.
std::string Armour(const std::string& packets, const std::string& label = "MESSAGE");

// The packets of an armoured message: the lines between the blank line and
// the checksum line.
std::string Dearmour(const std::string& text);

// A public key block of `count` distinct Ed25519 primary keys, each a bare
// key packet: no user ID, no signature. GnuPG passes over every one of them
// ("new key but contains no user ID - skipped").
std::string KeysWithoutUserIds(std::size_t count);

}  // namespace e2e
