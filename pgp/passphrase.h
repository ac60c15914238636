// The pass phrase of the user's secret key: one line read from the
// descriptor that PGPPASSFD names, or else the value of PGPPASS, as PGP 2
// took them. It lives in one buffer that is wiped when it goes; GPGME gets it
// through its pass-phrase callback, in loopback mode, so that the user's
// gpg.conf needs nothing.
#pragma once

#include "posix/secret.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pgpkw::kwpgp {

class Passphrase {
public:
    // Takes the pass phrase from PGPPASSFD or PGPPASS; PGPPASS is wiped and
    // taken out of the environment whether it is used or not, so that no
    // child inherits it. False, with the reason, when PGPPASSFD is not a
    // descriptor number or its line cannot be read whole.
    bool Obtain(std::string& error);
    // Only wipes PGPPASS from the environment: for commands without a secret.
    static void DropFromEnvironment();

    bool Present() const { return m_present; }
    std::string_view Text() const { return {m_buffer.Text(), m_length}; }
    void Wipe();

    // What GnuPG made of it, noted by the callback.
    enum class Outcome { NotAsked, Given, Refused, Missing };
    Outcome outcome = Outcome::NotAsked;

private:
    bool ReadLine(int descriptor, std::string& error);
    bool Store(std::string_view text, std::string& error);

    static constexpr std::size_t kCapacity = 1024;

    posix::SecretBuffer<kCapacity> m_buffer;
    std::size_t m_length = 0;
    bool m_present = false;
};

}  // namespace pgpkw::kwpgp
