// The PGP programs that the end-to-end suite runs against, each with the
// settings file that names it and the lines it prints for the tests' cases.
// The suite runs once per program: KWTEST_PGP names the row (ctest sets it;
// kwpgp, the shipped one, when it is not set).
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct PgpProgram {
    std::string name;      // "kwpgp" or "pgpgpg", as KWTEST_PGP names it
    std::string path;      // the program
    std::string settings;  // the settings file that the library reads for it
    // The verdict lines for Alice's signatures, and what it says when a
    // recipient has no key or the pass phrase is wrong.
    std::string goodLine;
    std::string badLine;
    // The good line for a block that PGP was given with text around it.
    std::string goodLineOfPart;
    std::string noKeyLine;
    std::string unknownRecipientLine;  // encrypting to nobody@example.org
    std::string wrongPassphraseOnSign;
    std::string wrongPassphraseOnDecrypt;
    std::string tamperedLine;  // for ciphertext altered after its checksum was mended
    // Carol's key added from a mail: how the line begins and what it says of
    // her; and the line for looking her up before that.
    std::string carolAddedStart;
    std::string carolAdded;
    std::string carolNotFoundLine;
};

const std::vector<PgpProgram>& PgpPrograms();

// The row of this run; throws when KWTEST_PGP names none or its program is
// missing. Its lines are made for the shared key ring (keyring.h), which is
// made on the first call.
const PgpProgram& TestedPgp();
// The program of this run's row, without the ring (which needs it).
const std::string& TestedPgpPath();

// The library's folder for the tested PGP: the build's own for kwpgp; for
// another PGP a copy of kwhost, the library, the Windows layer and the
// launcher beside that PGP's settings file as PGPKW.INI, made once per test
// program and removed at its end.
const std::string& LibraryFolder();

// Copies what LibraryFolder holds into `folder`, with `settings` as its
// PGPKW.INI.
void CopyLibraryFolder(const std::string& folder, const std::string& settings);

}  // namespace e2e
