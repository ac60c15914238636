// kwpgp's operations, one per command of the PGP 2 command line; each says
// what it did on standard error (the key commands on standard output) and
// gives the exit status.
#pragma once

#include "commandline.h"
#include "passphrase.h"

#include <string>
#include <vector>

namespace pgpkw::kwpgp {

// -f: decrypt, or verify, standard input to standard output.
int Filter(Passphrase& passphrase);
// -fea: encrypt standard input to the user IDs, armoured.
int Encrypt(const std::vector<std::string>& userIds);
// -fsta: clear-sign standard input with the default key.
int ClearSign(Passphrase& passphrase);
// -feas: sign with the default key and encrypt to the user IDs, armoured.
int SignEncrypt(const std::vector<std::string>& userIds, Passphrase& passphrase);
// -sba FILE, -sbat FILE, -sbaf, -sbatf: an armoured detached signature with
// the default key, of the file or of standard input.
int DetachSign(const CommandLine& command, Passphrase& passphrase);
// SIGFILE FILE: check the detached signature against the file.
int CheckDetached(const std::string& signaturePath, const std::string& signedPath);
// -kc: list the keys that match the user ID.
int CheckKey(const std::string& userId);
// -ka: add the keys of the file to the key ring.
int AddKeys(const std::string& path);

}  // namespace pgpkw::kwpgp
