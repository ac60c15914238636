// The signers' keys of an encrypted message, listed as soon as GnuPG's
// status lines have named them all. Its signatures lie inside the
// encryption, so nothing names their keys before GnuPG has decrypted; GnuPG
// then says each signature's key as it checks it, and DECRYPTION_OKAY after
// the last. The listing runs while gpg ends and the text is delivered, in
// place of a gpg run after it. Nothing here decides a verdict: what GPGME
// reports of each signature does, and a listing that does not cover it is
// not taken (see AdvanceListing).
#pragma once

#include "signatures.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pgpkw::kwpgp {

class StatusListing {
public:
    // One of GnuPG's status lines, as GPGME's status callback gives it.
    void Note(const char* keyword, const char* arguments);
    // The listing once it started; none when GnuPG has not said that the
    // decryption succeeded, named no key that it found on the ring, named a
    // key in a form not read here, or named more signatures than are judged.
    AdvanceListing* Started() { return m_listing.get(); }

private:
    std::vector<std::string> m_keyIds;
    std::size_t m_signatures = 0;
    bool m_unreadable = false;
    std::unique_ptr<AdvanceListing> m_listing;
};

}  // namespace pgpkw::kwpgp
