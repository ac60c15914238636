// The keys that a clear-signed message says it is signed by, read from the
// signature packets of its signature block (their issuer and issuer
// fingerprint subpackets, or a version 3 signature's key ID) before GnuPG
// checks them, so that the signers' keys can be listed while it does.
// Nothing here is trusted: what GnuPG reports of each signature decides
// which keys are judged, and these only say which are likely listed already.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pgpkw::kwpgp {

// The long key IDs (16 upper-case hex digits), each once, that the
// signature packets of every whole signature block in `text` name ("-----BEGIN
// PGP SIGNATURE-----" to "-----END PGP SIGNATURE-----", at line starts).
// None when there is no whole block, when a block holds a packet that is not
// a readable signature, or when the blocks hold more than `mostSignatures`
// signatures.
std::vector<std::string> SigningKeyIds(std::string_view text, std::size_t mostSignatures);

}  // namespace pgpkw::kwpgp
