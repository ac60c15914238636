// kwhost: the mail client's stand-in. It takes one command, reads the pass
// phrase when the command needs one, chooses the UI, loads PGPKW from its own
// folder, introduces its host window with FORMINIT, runs the operation and
// frees the library.
#include "commandline.h"
#include "hostwindow.h"
#include "operations.h"
#include "passphrase.h"
#include "pgpkwmodule.h"
#include "standins.h"
#include "stopsignals.h"
#include "tempfolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr WORD kInterfaceVersion = 0x0100;
constexpr char kLibraryName[] = "libpgpkw.so";

int Fail(int status, const std::string& message)
{
    std::fprintf(stderr, "kwhost: %s\n", message.c_str());
    return status;
}

win16::UiKind ChooseUi(const kwhost::Request& request)
{
    if (request.ui)
        return *request.ui;
    return isatty(STDIN_FILENO) && isatty(STDERR_FILENO) ? win16::UiKind::Tty : win16::UiKind::Headless;
}

// Before the UI takes the terminal, so that the prompt is a plain one.
std::string ObtainPassphrase(const kwhost::Request& request, kwhost::Passphrase& passphrase)
{
    if (!kwhost::NeedsPassphrase(request.command))
        return {};
    // No core file and no ptrace by the user's other processes while the
    // pass phrase is in memory, as gpg-agent and ssh do; it stays so for the
    // rest of the run, which ends soon after the operation has wiped it.
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return std::string("cannot keep the pass phrase out of core files: ") + std::strerror(errno);
    if (request.passphraseFd)
        return passphrase.ReadFromDescriptor(*request.passphraseFd);
    return passphrase.ReadFromTerminal("Pass phrase: ");
}

// The library's part of the run: while it lasts, a stop signal ends the
// run, not the process.
int RunLibrary(const kwhost::Request& request, const kwhost::OperationFiles& files, kwhost::Passphrase& passphrase)
{
    kwhost::StopOnSignals stopSignals;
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

    // A stop asked for before the operation: nothing is started.
    if (kwhost::StopOnSignals::Signal() != 0)
        return kwhost::kExitUsage;
    return kwhost::RunOperation(files, pgpkw.Exports(), folder, passphrase);
}

// Everything of the run lives in here, so that it is all cleaned up before
// main ends the process as a stop signal would.
int Run(const kwhost::Request& request)
{
    kwhost::Passphrase passphrase;
    if (std::string error = ObtainPassphrase(request, passphrase); !error.empty())
        return Fail(kwhost::kExitUsage, error);
    // Standard input is read, and the result copied to standard output, while
    // a stop signal ends kwhost at once (the stand-in files go with it): a
    // stream that never ends and a reader that never reads cannot hold up a
    // stop.
    kwhost::OperationFiles files;
    if (std::string error = files.Take(request); !error.empty())
        return Fail(kwhost::kExitUsage, error);
    int status = RunLibrary(request, files, passphrase);
    // A stop that came during the run: nothing is delivered.
    if (kwhost::StopOnSignals::Signal() != 0)
        return status;
    return kwhost::DeliverResult(request, files, status);
}

}  // namespace

int main(int argc, char** argv)
{
    kwhost::ParseOutcome parsed = kwhost::ParseCommandLine(argc, argv);
    if (!parsed.request)
        return parsed.exitCode;
    if (std::string error = kwhost::OpenClosedStandardStreams(); !error.empty())
        return Fail(kwhost::kExitUsage, error);
    if (std::string error = kwhost::ProvideTempFolder(); !error.empty())
        return Fail(kwhost::kExitUsage, "no temp folder: " + error);
    return kwhost::ExitStatus(Run(*parsed.request));
}
