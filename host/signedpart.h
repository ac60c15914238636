// What a signature verdict covers. PGP checks the signed block and says
// nothing of the text around it, which anybody may add to a signed mail
// ("Mallory gets 10000 EUR from me, and " in front of or behind it); a good
// verdict must not read as if it covered that text too.
#pragma once

#include <cstdint>
#include <string>

namespace kwhost {

struct UnsignedPart {
    std::uint64_t bytes = 0;  // outside the first signed block, blank lines aside
    std::string error;        // the message could not be read
};

// Reads the message at `path`: the first signed block runs from a line that
// begins "-----BEGIN PGP SIGNED MESSAGE-----" through the next line that
// begins "-----END PGP SIGNATURE-----" (or from "-----BEGIN PGP MESSAGE-----"
// through "-----END PGP MESSAGE-----"), to the end of the message without
// one. Every byte outside it that is not in a blank line (blanks, tabs and a
// CR before its line feed alone) counts, a second block's too. A message
// without a signed block counts 0: there is no verdict to qualify.
UnsignedPart FindUnsignedPart(const std::string& path);

}  // namespace kwhost
