// kwhost: the mail client's stand-in. It takes one command, reads the pass
// phrase when the command needs one, chooses the UI, loads PGPKW from its own
// folder, introduces its host window with FORMINIT, runs the operation and
// frees the library.
#include "commandline.h"
#include "hostwindow.h"
#include "operations.h"
#include "passphrase.h"
#include "pgpkwmodule.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr WORD kInterfaceVersion = 0x0100;
constexpr char kLibraryName[] = "libpgpkw.so";

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "kwhost: %s\n", message.c_str());
    return status;
}

win16::UiKind ChooseUi(const kwhost::Request& request) {
    if (request.ui)
        return *request.ui;
    return isatty(STDIN_FILENO) && isatty(STDERR_FILENO) ? win16::UiKind::Tty : win16::UiKind::Headless;
}

// Before the UI takes the terminal, so that the prompt is a plain one.
std::string ObtainPassphrase(const kwhost::Request& request, kwhost::Passphrase& passphrase) {
    if (!kwhost::NeedsPassphrase(request.command))
        return {};
    if (request.passphraseFd)
        return passphrase.ReadFromDescriptor(*request.passphraseFd);
    return passphrase.ReadFromTerminal("Pass phrase: ");
}

}  // namespace

int main(int argc, char** argv) {
    kwhost::ParseOutcome parsed = kwhost::ParseCommandLine(argc, argv);
    if (!parsed.request)
        return parsed.exitCode;
    const kwhost::Request& request = *parsed.request;

    kwhost::Passphrase passphrase;
    if (std::string error = ObtainPassphrase(request, passphrase); !error.empty())
        return Fail(kwhost::kExitUsage, error);

    win16::SelectUi(ChooseUi(request));

    std::string folder = kwhost::LibraryFolder(kLibraryName);
    if (folder.empty())
        return Fail(kwhost::kExitUsage, "cannot tell the folder of the running program (/proc/self/exe)");
    kwhost::PgpkwModule pgpkw;
    if (std::string error = pgpkw.Load(folder + "/" + kLibraryName); !error.empty())
        return Fail(kwhost::kExitUsage, error);

    kwhost::HostWindow hostWindow;
    if (hostWindow.Handle() == 0)
        return Fail(kwhost::kExitUsage, "cannot create the host window");
    WORD formResult = 0;
    if (pgpkw.Exports().formInit(kInterfaceVersion, 0, hostWindow.Handle(), "", &formResult, 0) != 1)
        return Fail(kwhost::kExitUsage, "the library refused interface version 0x0100 (FORMINIT)");

    return kwhost::RunOperation(request, pgpkw.Exports(), passphrase);
}
