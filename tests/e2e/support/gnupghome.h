// A throwaway GnuPG home in a scratch folder, and gpg run on it: for the
// key rings of the end-to-end tests and of kwpgp's tests. Its agent keeps no
// pass phrase and protects keys with the fewest hash rounds (the ring is
// thrown away; the default rounds cost seconds per key). The agent is
// stopped and the folder removed when it goes.
#pragma once

#include "support/process.h"
#include "support/scratch_dir.h"

#include <string>
#include <vector>

namespace e2e {

class GnupgHome {
public:
    // `gpgConf` is the home's gpg.conf.
    GnupgHome(const std::string& prefix, const std::string& gpgConf);
    GnupgHome(const GnupgHome&) = delete;
    GnupgHome& operator=(const GnupgHome&) = delete;
    ~GnupgHome();

    const std::string& Root() const { return m_root.Path(); }  // the scratch folder; the home is inside
    const std::string& Home() const { return m_home; }

    // gpg --batch --yes on this home; throws when it fails.
    std::string Gpg(const std::vector<std::string>& arguments, const std::string& input = {}) const;
    pgpkw::test::ProcessResult TryGpg(const std::vector<std::string>& arguments, const std::string& input = {}) const;
    // User IDs are UTF-8, whatever gpg takes the locale's character set for.
    std::string Fingerprint(const std::string& userId) const;
    // An ed25519 key for `usage` ("sign", "sign,cert", ...) that expires as
    // gpg's expiry says ("never", "5d"); `options` go in front (e.g. a
    // faked system time).
    void GenerateKey(const std::string& userId, const std::string& passphrase, const std::string& usage,
                     const std::string& expiry = "never", const std::vector<std::string>& options = {}) const;
    bool HasPublicKey(const std::string& userId) const;
    void DeleteKey(const std::string& userId) const;

private:
    void StopAgent();

    pgpkw::test::ScratchDir m_root;
    std::string m_home;
};

}  // namespace e2e
