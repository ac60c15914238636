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
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr WORD kInterfaceVersion = 0x0100;
constexpr char kLibraryName[] = "libpgpkw.so";
// Cancel in the pass phrase window: nothing has run, as after a failure.
constexpr int kExitCancelled = 1;

int Fail(int status, const std::string& message)
{
    std::fprintf(stderr, "kwhost: %s\n", message.c_str());
    return status;
}

// --ui, else KWHOST_UI, else tty on a terminal and headless elsewhere; an
// error text for a KWHOST_UI that names no UI.
std::string ChooseUi(const kwhost::Request& request, win16::UiKind& ui)
{
    if (request.ui) {
        ui = *request.ui;
        return {};
    }
    if (const char* named = std::getenv("KWHOST_UI"); named != nullptr && *named != '\0') {
        std::optional<win16::UiKind> kind = kwhost::UiNamed(named);
        if (!kind)
            return "KWHOST_UI names no user interface (headless, tty or gui)";
        ui = *kind;
        return {};
    }
    ui = isatty(STDIN_FILENO) && isatty(STDERR_FILENO) ? win16::UiKind::Tty : win16::UiKind::Headless;
    return {};
}

// Before the UI takes the terminal, so that the prompt is a plain one. With
// the desktop UI, in a window of its own; `cancelled` when the user said no.
std::string ObtainPassphrase(const kwhost::Request& request, win16::UiKind ui, kwhost::Passphrase& passphrase,
                             bool& cancelled)
{
    cancelled = false;
    if (!kwhost::NeedsPassphrase(request.command))
        return {};
    // No core file and no ptrace by the user's other processes while the
    // pass phrase is in memory, as gpg-agent and ssh do; it stays so for the
    // rest of the run, which ends soon after the operation has wiped it.
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return std::string("cannot keep the pass phrase out of core files: ") + std::strerror(errno);
    if (request.passphraseFd)
        return passphrase.ReadFromDescriptor(*request.passphraseFd);
    if (ui == win16::UiKind::Gui) {
        // The library's default key is the one that signs; for decrypt the
        // key is known only to PGP.
        const char* key = request.command == kwhost::Command::Sign ? std::getenv("PGPKWKEY") : nullptr;
        return passphrase.ReadFromWindow(kwhost::LibraryFolder(kLibraryName), key, cancelled);
    }
    return passphrase.ReadFromTerminal("Pass phrase: ");
}

// The library's part of the run: while it lasts, a stop signal ends the
// run, not the process.
int RunLibrary(const kwhost::OperationFiles& files, win16::UiKind ui, kwhost::Passphrase& passphrase)
{
    kwhost::StopOnSignals stopSignals;
    // The desktop UI is in place already: it needed the display first.
    if (ui != win16::UiKind::Gui)
        win16::SelectUi(ui);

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
    win16::UiKind ui = win16::UiKind::Headless;
    if (std::string error = ChooseUi(request, ui); !error.empty())
        return Fail(kwhost::kExitUsage, error);
    if (ui == win16::UiKind::Gui) {
        if (std::string why; !win16::SelectUi(ui, &why))
            return Fail(kwhost::kExitUsage, "--ui gui needs a display: " + why);
    }
    kwhost::Passphrase passphrase;
    bool cancelled = false;
    if (std::string error = ObtainPassphrase(request, ui, passphrase, cancelled); !error.empty())
        return Fail(cancelled ? kExitCancelled : kwhost::kExitUsage, error);
    // Standard input is read, and the result copied to standard output, while
    // a stop signal ends kwhost at once (the stand-in files go with it): a
    // stream that never ends and a reader that never reads cannot hold up a
    // stop.
    kwhost::OperationFiles files;
    if (std::string error = files.Take(request); !error.empty())
        return Fail(kwhost::kExitUsage, error);
    int status = RunLibrary(files, ui, passphrase);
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
