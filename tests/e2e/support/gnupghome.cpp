// The throwaway GnuPG home.
#include "gnupghome.h"

#include "support/files.h"
#include "support/process.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// Sets up a GnuPG home in a scratch folder and runs gpg on it in child processes. Both
// configuration files are written before the first gpg call, so the agent that gpg starts finds
// its settings in place. TryGpg reports the exit status, Gpg turns a failure into an exception,
// and the key methods build on these two.
constexpr char kAgentConf[] = "allow-loopback-pinentry\ndefault-cache-ttl 0\nmax-cache-ttl 0\ns2k-count 65536\n";

}  // namespace

GnupgHome::GnupgHome(const std::string& prefix, const std::string& gpgConf) : m_root(prefix), m_home(m_root / "gnupg")
{
    try {
        std::filesystem::create_directory(m_home);
        std::filesystem::permissions(m_home, std::filesystem::perms::owner_all);
        pgpkw::test::WriteFile(m_home + "/gpg.conf", gpgConf, 0600);
        pgpkw::test::WriteFile(m_home + "/gpg-agent.conf", kAgentConf, 0600);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the agent is stopped here;
        // m_root is already built and is still destroyed.
        StopAgent();
        throw;
    }
}

GnupgHome::~GnupgHome()
{
    // Members are destroyed after this body, so the home still exists while gpgconf looks for its
    // agent.
    StopAgent();
}

// The agent that gpg started for this home goes with it.
void GnupgHome::StopAgent()
{
    pgpkw::test::ProcessRequest request;
    request.argv = {pgpkw::test::FindOnPath("gpgconf"), "--kill", "gpg-agent"};
    request.environment = {"GNUPGHOME=" + m_home, "PATH=/usr/bin:/bin"};
    pgpkw::test::RunProcess(request);
}

pgpkw::test::ProcessResult GnupgHome::TryGpg(const std::vector<std::string>& arguments, const std::string& input) const
{
    pgpkw::test::ProcessRequest request;
    request.argv = {pgpkw::test::FindOnPath("gpg"), "--batch", "--yes"};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.environment = {"GNUPGHOME=" + m_home, "PATH=/usr/bin:/bin", "LC_ALL=C"};
    request.input = input;
    return pgpkw::test::RunProcess(request);
}

std::string GnupgHome::Gpg(const std::vector<std::string>& arguments, const std::string& input) const
{
    pgpkw::test::ProcessResult result = TryGpg(arguments, input);
    // The message names the last argument, so `arguments` must not be empty.
    if (result.exitCode != 0)
        throw std::runtime_error("gpg " + arguments.back() + " failed: " + result.err);
    return result.out;
}

std::string GnupgHome::Fingerprint(const std::string& userId) const
{
    std::istringstream lines(Gpg({"--utf8-strings", "--with-colons", "--list-keys", userId}));
    for (std::string line; std::getline(lines, line);) {
        // fpr:::::::::FINGERPRINT: the tenth field.
        if (line.rfind("fpr:", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 10 && std::getline(fields, field, ':'); ++i) {
        }
        // The first match is the primary key's fingerprint, since gpg lists subkeys after their
        // primary key.
        return field;
    }
    throw std::runtime_error("no fingerprint for " + userId);
}

void GnupgHome::GenerateKey(const std::string& userId, const std::string& passphrase, const std::string& usage,
                            const std::string& expiry, const std::vector<std::string>& options) const
{
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--utf8-strings", "--pinentry-mode", "loopback", "--passphrase-fd", "0",
                                       "--quick-gen-key", userId, "ed25519", usage, expiry});
    // The pass phrase goes in on standard input, which --passphrase-fd 0 reads up to the newline;
    // an empty one leaves the key unprotected.
    Gpg(arguments, passphrase + "\n");
}

bool GnupgHome::HasPublicKey(const std::string& userId) const
{
    // A missing key is an answer here, not an error, hence TryGpg; other gpg failures also come
    // back as false.
    return TryGpg({"--list-keys", userId}).exitCode == 0;
}

void GnupgHome::DeleteKey(const std::string& userId) const
{
    // In batch mode gpg deletes a secret key only by fingerprint, so the user ID is resolved
    // first, which throws when no key matches.
    Gpg({"--delete-secret-and-public-key", Fingerprint(userId)});
}

}  // namespace e2e
