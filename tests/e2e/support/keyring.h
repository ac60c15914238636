// A throwaway GnuPG home for the PGP under test (see pgpprograms.h), made once per test program:
// Alice, the user, with a pass phrase and keys to sign and to encrypt; a
// message clear-signed by Bob and one he signed and encrypted to Alice, his
// key then taken off the ring; and the public key block of Carol, who is not
// on the ring. The gpg agent is stopped and the home removed at the end.
#pragma once

#include "gnupghome.h"

#include <string>
#include <vector>

namespace e2e {

inline constexpr char kAlice[] = "Alice Test <alice@example.org>";
// Blanks inside: it must reach PGP whole.
inline constexpr char kAlicePassphrase[] = "kw e2e alice 7f3a";

class KeyRing {
public:
    KeyRing();
    KeyRing(const KeyRing&) = delete;
    KeyRing& operator=(const KeyRing&) = delete;

    const std::string& Home() const { return m_home.Home(); }
    const std::string& Pgp() const { return m_pgp; }
    // A stand-in in front of the PGP under test that scans every process's command
    // line for the pass phrase it was given (see pgp-watch below).
    const std::string& WatchingPgp() const { return m_watchingPgp; }
    const std::string& BobSignedMessage() const { return m_bobSigned; }
    const std::string& BobSignedEncryptedToAlice() const { return m_bobToAlice; }
    const std::string& CarolKeyBlock() const { return m_carolKey; }

    // gpg on this ring; throws when it fails.
    std::string Gpg(const std::vector<std::string>& arguments, const std::string& input = {}) const;
    bool HasPublicKey(const std::string& userId) const;
    std::string Fingerprint(const std::string& userId) const { return m_home.Fingerprint(userId); }
    void DeleteKey(const std::string& userId) const;

private:
    void MakeKeys();

    GnupgHome m_home;
    std::string m_pgp;
    std::string m_watchingPgp;
    std::string m_bobSigned;
    std::string m_bobToAlice;
    std::string m_carolKey;
};

// The one ring of this test program, made on first use.
const KeyRing& SharedKeyRing();

}  // namespace e2e
