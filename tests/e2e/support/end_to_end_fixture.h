// The end-to-end fixture, on the kwhost one (support/kwhost_fixture.h): the
// real kwhost of the build against the PGP under test (kwpgp or pgpgpg, see
// pgpprograms.h), with its settings file, on the program's throwaway key
// ring. Afterwards no process may have shown the pass phrase on its command
// line.
#pragma once

#include "keyring.h"
#include "pgpprograms.h"
#include "support/files.h"
#include "support/kwhost_fixture.h"
#include "support/process.h"
#include "support/text.h"

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The shared test support, as the end-to-end tests name it.
using pgpkw::test::Contains;
using pgpkw::test::FileExists;
using pgpkw::test::ProcessRequest;
using pgpkw::test::ProcessResult;
using pgpkw::test::ReadFile;
using pgpkw::test::RunProcess;
using pgpkw::test::WriteFile;

struct KwhostOptions {
    std::optional<std::string> passphrase;  // given on descriptor 3 with --passphrase-fd 3
    std::vector<std::string> environment;   // NAME=value added to kwhost's environment
    // Lines added to the tested PGP's settings, in a copy of the library's
    // folder made for the test.
    std::string extraSettings;
};

// The signature advisory that DECRYPT_FILE writes for a verdict line.
std::string Advisory(const std::string& verdictLine);

class EndToEndTest : public pgpkw::test::KwhostTest {
protected:
    EndToEndTest() : KwhostTest("kwe2e") {}

    void SetUp() override;
    void TearDown() override;

    const KeyRing& Ring() const { return SharedKeyRing(); }
    const PgpProgram& Pgp() const { return TestedPgp(); }

    ProcessResult Kwhost(const std::vector<std::string>& arguments, const KwhostOptions& options = {});
    ProcessResult KwhostWithPassphrase(const std::vector<std::string>& arguments,
                                       const std::string& passphrase = kAlicePassphrase);

    // How often pgp-watch scanned the process list with a pass phrase in hand.
    int PassphraseScans() const;

private:
    std::string ScanLog() const { return Root() + "/scan.log"; }

    std::vector<std::string> m_leaks;  // seen by the watch thread
};

// The verdict a user gets from `kwhost verify`: its exit status, the line it
// prints (none when empty), and a line of the report "Verify Signature
// failed!" (none when empty).
void ExpectVerdict(const ProcessResult& run, int exitCode, const std::string& line, const std::string& reportLine);

}  // namespace e2e
