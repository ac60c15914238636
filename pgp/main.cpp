// kwpgp: the PGP 2 command line that PGPKW runs, over GnuPG through GPGME.
// Its signature verdicts come from GnuPG's machine-readable status, through
// GPGME, never from text that GnuPG wrote for people; its messages carry the
// verdict texts of PGPKW's built-in settings.
//
//   kwpgp [+bat] -f                decrypt or verify standard input
//   kwpgp [+bat] -fea USERID...    encrypt to the user IDs, armoured
//   kwpgp [+bat] -fsta [USERID...] clear-sign with the default key
//   kwpgp [+bat] -feas USERID...   sign and encrypt
//   kwpgp [+bat] -kc USERID        list the keys that match
//   kwpgp [+bat] -ka FILE          add the keys of the file
//   kwpgp [+bat] -sba[t] FILE [-o SIGFILE]  detached signature of the file
//   kwpgp [+bat] -sba[t]f          detached signature of standard input
//   kwpgp [+bat] SIGFILE FILE      check a detached signature
//   kwpgp --version
//
// The pass phrase comes from the descriptor that PGPPASSFD names, or from
// PGPPASS; the key ring is GnuPG's home (GNUPGHOME). The process is not
// dumpable, as it may hold the pass phrase.
#include "commandline.h"
#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messages.h"
#include "operations.h"
#include "passphrase.h"

#include <cerrno>
#include <fcntl.h>
#include <gpgme.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

using namespace pgpkw::kwpgp;

namespace {

constexpr const char* kUsage[] = {
    "usage: kwpgp [+bat] -f | -fea USERID... | -fsta [USERID...]",
    "       kwpgp [+bat] -feas USERID... | -kc USERID | -ka FILE",
    "       kwpgp [+bat] -sba[t] FILE [-o SIGFILE] | -sba[t]f | SIGFILE FILE",
    "       kwpgp --version",
};

// The version, and what it runs on: GPGME's, as the library says it.
int SayVersion()
{
    std::string line = "kwpgp " PGPKW_VERSION ", PGP 2 command line of PGPKW over GPGME ";
    const char* gpgme = gpgme_check_version(nullptr);
    line += gpgme != nullptr ? gpgme : "(unknown)";
    if (!WriteAll(STDOUT_FILENO, line + "\n"))
        return kExitFailure;
    return kExitSuccess;
}

// A closed descriptor 0 would be taken by the first of GPGME's pipes to gpg,
// and the input read from gpg itself, which waits for it.
bool StandardInputClosed()
{
    return ::fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF;
}

int Run(const CommandLine& command, Passphrase& passphrase)
{
    switch (command.operation) {
    case Operation::Filter:
        return Filter(passphrase);
    case Operation::Encrypt:
        return Encrypt(command.operands);
    case Operation::ClearSign:
        return ClearSign(passphrase);
    case Operation::SignEncrypt:
        return SignEncrypt(command.operands, passphrase);
    case Operation::KeyCheck:
        return CheckKey(command.operands.front());
    case Operation::KeyAdd:
        return AddKeys(command.operands.front());
    case Operation::DetachSign:
        return DetachSign(command, passphrase);
    case Operation::CheckDetached:
        return CheckDetached(command.operands[0], command.operands[1]);
    case Operation::Version:
        break;  // answered before GPGME is set up
    }
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv)
{
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    if (!parsed.ok) {
        Passphrase::DropFromEnvironment();
        SayFailure(parsed.error);
        for (const char* line : kUsage)
            Say(line);
        return kExitFailure;
    }
    if (parsed.command.operation == Operation::Version) {
        Passphrase::DropFromEnvironment();
        return SayVersion();
    }
    if (ReadsStandardInput(parsed.command) && StandardInputClosed()) {
        Passphrase::DropFromEnvironment();
        SayFailure("cannot read the input: standard input is closed");
        return kExitFailure;
    }
    Passphrase passphrase;
    std::string error;
    if (NeedsPassphrase(parsed.command.operation)) {
        if (!passphrase.Obtain(error)) {
            SayFailure(error);
            return kExitFailure;
        }
    } else {
        Passphrase::DropFromEnvironment();
    }
    if (!InitGpgme(error)) {
        SayFailure(error);
        return kExitFailure;
    }
    return Run(parsed.command, passphrase);
}
