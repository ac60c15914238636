// OpenPGP's ASCII armour for the messages that the end-to-end tests build or
// alter themselves: the packets of an armoured message, and an armoured
// message whose checksum is right for its packets.
#pragma once

#include <string>

namespace e2e {

// An armoured PGP message ("-----BEGIN PGP MESSAGE-----") whose checksum is
// right for `packets`.
std::string Armour(const std::string& packets);

// The packets of an armoured message: the lines between the blank line and
// the checksum line.
std::string Dearmour(const std::string& text);

}  // namespace e2e
