// The table of PGP programs and the library folder for each.
#include "pgpprograms.h"

#include "keyring.h"

#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/text.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace e2e {

namespace {

// The same text as kAlice in keyring.h. WithAlicesKey looks the key up by it, so the two must stay
// equal.
constexpr char kAliceUserId[] = "Alice Test <alice@example.org>";
// kwpgp's verdict lines name the signer's key by its long key ID, which is
// the ring's of this run (see WithAlicesKey), and mark the user ID, which
// no key of the ring certifies under trust-model always, uncertified.
constexpr char kAliceKey[] = "@ALICE@";

// The rows are filled by position, in the order of PgpProgram's fields. Every field is a string,
// so two swapped lines would still compile. A row is made whether or not its program is installed;
// FindTestedPgp checks the one it picks.
std::vector<PgpProgram> MakeTable()
{
    const std::string alice = kAliceUserId;
    return {
        {"kwpgp", PGPKW_BIN_DIR "/kwpgp", PGPKW_BIN_DIR "/PGPKW.INI",
         "Good signature from user " + std::string(kAliceKey) + " UNCERTIFIED \"Alice Test <alice@exa...\"",
         "WARNING: Bad signature from user " + std::string(kAliceKey) + " UNCERTIFIED \"Alice Test <a...\"",
         "Good signature from user " + std::string(kAliceKey) + " UNCERTIFIED PARTIAL \"Alice Test <a...\"",
         "WARNING: Can't find the right public key-- can't check signature integrity.",
         "kwpgp: no usable public key for \"nobody@example.org\"", "kwpgp: signing failed: bad pass phrase",
         "kwpgp: decryption failed: bad pass phrase", "kwpgp: decryption failed: damaged or altered message (",
         "Key 0x", "added: \"Carol Test <carol@example.org>\"",
         "No key on the key ring matches \"carol@example.org\"."},
        // pgpgpg passes GnuPG's lines through.
        {"pgpgpg", pgpkw::test::FindOnPath("pgp"), PGPKW_BIN_DIR "/PGPKW-pgpgpg.INI",
         "gpg: Good signature from \"" + alice + "\" [unknown]", "gpg: BAD signature from \"" + alice + "\" [unknown]",
         "gpg: Good signature from \"" + alice + "\" [unknown]", "gpg: Can't check signature: No public key",
         "gpg: nobody@example.org: skipped: No public key", "gpg: signing failed: Bad passphrase",
         "gpg: public key decryption failed: Bad passphrase", "gpg: WARNING: encrypted message has been manipulated!",
         "gpg: key ", "public key \"Carol Test <carol@example.org>\" imported",
         "gpg: error reading key: No public key"},
    };
}

class CopiedLibraryFolder {
public:
    explicit CopiedLibraryFolder(const PgpProgram& pgp) : m_scratch("kwe2e-" + pgp.name), m_folder(m_scratch.Path())
    {
        CopyLibraryFolder(m_folder, pgpkw::test::ReadFile(pgp.settings));
    }
    const std::string& Folder() const { return m_folder; }

private:
    // Declared before m_folder, which the constructor fills from m_scratch.Path(): members are
    // initialized in the order of their declaration.
    pgpkw::test::ScratchDir m_scratch;
    std::string m_folder;
};

}  // namespace

const std::vector<PgpProgram>& PgpPrograms()
{
    // Built once and not changed afterwards, so the references that FindTestedPgp returns into it
    // stay good.
    static const std::vector<PgpProgram> table = MakeTable();
    return table;
}

namespace {

// Gives the row as the table has it, with kAliceKey still in its lines, and does not touch the key
// ring. An empty KWTEST_PGP counts as not set.
const PgpProgram& FindTestedPgp()
{
    const char* wanted = std::getenv("KWTEST_PGP");
    std::string name = wanted != nullptr && *wanted != '\0' ? wanted : "kwpgp";
    for (const PgpProgram& pgp : PgpPrograms()) {
        if (pgp.name != name)
            continue;
        // A missing program stops the run instead of falling back to another row, which would test
        // the wrong PGP unnoticed.
        if (pgp.path.empty() || !pgpkw::test::FileExists(pgp.path))
            throw std::runtime_error("the end-to-end tests need " + name + " (scripts/setup installs pgpgpg)");
        return pgp;
    }
    throw std::runtime_error("KWTEST_PGP names no PGP program the tests know: " + name);
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    // The search goes on behind the inserted text, so a replacement that contains `what` is not
    // replaced again. `what` must not be empty, as an empty text is found at every position.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The lines with Alice's long key ID (the last 16 digits of her key's
// fingerprint on the ring) in place of kAliceKey.
PgpProgram WithAlicesKey(PgpProgram pgp)
{
    std::string fingerprint = SharedKeyRing().Fingerprint(kAliceUserId);
    // A fingerprint of 40 digits is cut at 24. With fewer than 16 digits the subtraction wraps
    // round and substr throws.
    std::string longKeyId = fingerprint.substr(fingerprint.size() - 16);
    pgp.goodLine = ReplaceAll(pgp.goodLine, kAliceKey, longKeyId);
    pgp.badLine = ReplaceAll(pgp.badLine, kAliceKey, longKeyId);
    pgp.goodLineOfPart = ReplaceAll(pgp.goodLineOfPart, kAliceKey, longKeyId);
    return pgp;
}

}  // namespace

const PgpProgram& TestedPgp()
{
    // If the search or the ring throws, nothing is stored, and the next call tries again.
    static const PgpProgram tested = WithAlicesKey(FindTestedPgp());
    return tested;
}

const std::string& TestedPgpPath()
{
    // Going through TestedPgp here would enter the initialization of its static again while the
    // ring is being made for it.
    return FindTestedPgp().path;
}

void CopyLibraryFolder(const std::string& folder, const std::string& settings)
{
    // copy_file throws when the target exists, so `folder` must be there already but hold none of
    // these files.
    for (const char* file : {"kwhost", "libpgpkw.so", "libwin16.so", "pgpkwdos"})
        std::filesystem::copy_file(std::string(PGPKW_BIN_DIR) + "/" + file, folder + "/" + file);
    pgpkw::test::WriteFile(folder + "/PGPKW.INI", settings);
}

const std::string& LibraryFolder()
{
    const PgpProgram& pgp = TestedPgp();
    static const std::string built = PGPKW_BIN_DIR;
    if (pgp.settings == built + "/PGPKW.INI")
        return built;
    // Reached only for a PGP with other settings, so a kwpgp run copies nothing. Being static, the
    // copy outlives the reference returned from it.
    static const CopiedLibraryFolder copy(pgp);
    return copy.Folder();
}

}  // namespace e2e
