// The job runner: writes the job file, starts the launcher through the shell,
// waits for it with the host's messages flowing, and reads PGP's status back.
//
// The pass phrase. It never travels on the launcher's command line, which
// every user of the system can read, never touches a file and never enters
// an environment (the host's own least of all: a mail client's other threads
// would hand it to every child they start). The command tail that the
// launcher would have got on DOS is built as DOS carried it (the job name, a
// blank, the pass phrase in double quotes) and judged by DOS's limits (the
// double-quote and length warnings); the shell is then handed the job name
// alone, and the rest of that tail behind the job name and its blank waits on
// a pipe whose read end only the launcher holds (PGPKWPASSFD names it). The
// launcher splits it by the DOS rules, so a pass phrase comes out there, cut
// or quoted, exactly as a DOS launcher would have got it. PGPKWPASSTO tells the launcher
// how PGP takes it (the PassPhraseTo setting). Every copy is wiped before
// RunJob returns. Without a pass phrase no pipe is made, and an inherited
// PGPKWPASSFD is kept from the launcher.
//
// The launcher's messages. Its standard error is the job's capture file when
// the job has one (the file that the operation shows in its report), opened
// for appending, so that whatever the launcher says about its own failure
// reaches the user; the launcher redirects the same file for PGP. With no
// capture file ("nul" or none) the launcher writes to the host's standard
// error, its DOS window here.
//
// The temp folder. The launcher takes TEMP whenever it is set, while the
// library takes TMP when TEMP is no folder, and makes its choice absolute
// (the launcher runs in the library directory). So the launcher is handed
// TEMP set to the library's temp directory, in its own environment only.
//
// The status. The launcher leaves the status text in the job file through the
// handle with which it read the job, the 0 too, just before it deletes the
// file. In a temp folder that others may write the name proves nothing
// (another user may delete or replace the file), so the status is read
// through the descriptor of the exclusive create, from the file that the
// library made. A file that holds no status text (its six lines, or the zero
// bytes of the wipe) means the launcher failed or died before it could leave
// one: that is a failed launcher, PGP did not run to an end, and never success.
//
// The wait. The layer's ShellExecute creates the launcher's window before it
// returns, and that window and the task go only when the child process has
// ended and been reaped, which only the message-queue calls (GetMessage and
// its kin) do. So the window is there for EnumWindows right after the start,
// and LauncherRunning holds until the launcher has ended; a window missing at
// the search could only mean a launcher that has ended already. Either way
// the job file is read and removed only when no process uses it any more.
// A WM_QUIT that the wait takes from the host's queue is posted again after
// the wait, so the host's own loop still sees it.
#include "job/jobrunner.h"

#include "dos/devices.h"
#include "dos/paths.h"
#include "files/fileerror.h"
#include "files/scopedtemp.h"
#include "files/stream.h"
#include "files/tempfile.h"
#include "jobfile.h"
#include "pgpcommands.h"
#include "posix/secret.h"
#include "win16/shellchild.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string.h>
#include <strings.h>
#include <unistd.h>

namespace pgpkw {

namespace {

constexpr char kCannotCreateJobFile[] = "Unable to create temporary file!";
constexpr char kQuoteInPassPhrase[] = "Pass phrase may not contain a doublequote (\") character!";
constexpr char kPassPhraseTooLong[] = "Your pass phrase is too long!";

// The command tail's buffer, of which the launcher reads the pass phrase's
// part back from the hand-over pipe.
constexpr std::size_t kParametersSize = kPassPhraseTailSize;
// A DOS command tail holds at most 126 characters.
constexpr std::size_t kLongestParameters = 126;

// ShellExecute's results that mean the file or its path was not found.
constexpr HINSTANCE kFileNotFound = 2;
constexpr HINSTANCE kPathNotFound = 3;
constexpr HINSTANCE kHighestShellError = 32;

// Which launcher was started: its instance, its top-level window and that
// window's task (both 0 when no window was found).
struct LauncherRef {
    HINSTANCE instance = 0;
    HWND window = 0;
    HTASK task = 0;
};

// EnumWindows' data is 32 bits, too small for a pointer here: it carries the
// instance looked for, and the window found goes to the search in progress.
// A search never nests: the callback dispatches nothing.
HWND* g_matchedWindow = nullptr;

BOOL MatchLauncherWindow(HWND window, LPARAM data)
{
    if (GetWindowWord(window, GWW_HINSTANCE) != LOWORD(data))
        return TRUE;
    *g_matchedWindow = window;
    return FALSE;
}

// A descriptor of the call, closed when it goes.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd) : m_fd(fd) {}
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The launcher's standard error: the capture file for appending, or -1 (the
// host's own) when the job captures nothing or the file cannot be opened.
int OpenLauncherMessages(const char* capture)
{
    if (capture == nullptr || capture[0] == '\0' || std::strcmp(capture, dos::kNullDevice) == 0)
        return -1;
    return OpenTempFile(capture, O_WRONLY | O_APPEND);
}

// What the launcher gets beyond its command line.
struct LauncherSetup {
    const char* passPhraseTail;      // null or empty: none
    int messages;                    // its standard error, or -1
    const char* const* environment;  // entries over the inherited ones
};

// Whether the shell started the launcher.
enum class Start { Started, NotFound, Refused };

Start StartLauncher(const char* file, const char* parameters, const LauncherSetup& setup, const char* directory,
                    LauncherRef& launcher)
{
    ShellChildSetup child{};
    child.standardError = setup.messages;
    child.environment = setup.environment;
    if (setup.passPhraseTail != nullptr && setup.passPhraseTail[0] != '\0') {
        child.handOverVariable = kPassPhraseDescriptorVariable;
        child.handOverData = setup.passPhraseTail;
        child.handOverSize = std::strlen(setup.passPhraseTail);
    }
    HINSTANCE result = ShellExecuteWithSetup(0, nullptr, file, parameters, directory, SW_SHOWMINNOACTIVE, &child);
    if (result == kFileNotFound || result == kPathNotFound)
        return Start::NotFound;
    if (result <= kHighestShellError)
        return Start::Refused;
    launcher.instance = result;

    HWND found = 0;
    g_matchedWindow = &found;
    EnumWindows(MatchLauncherWindow, MAKELPARAM(result, 0));
    g_matchedWindow = nullptr;
    launcher.window = found;
    launcher.task = found != 0 ? GetWindowTask(found) : 0;
    return Start::Started;
}

bool LauncherRunning(const LauncherRef& launcher)
{
    return IsWindow(launcher.window) && IsTask(launcher.task) &&
           GetWindowWord(launcher.window, GWW_HINSTANCE) == launcher.instance &&
           GetWindowTask(launcher.window) == launcher.task;
}

HCURSOR ShowHourglass()
{
    return SetCursor(LoadCursor(0, IDC_WAIT));
}

// The host's messages go on while the launcher runs; a WM_QUIT among them is
// kept for the host's own loop.
void WaitForLauncher(const LauncherRef& launcher)
{
    bool quitTaken = false;
    WPARAM quitCode = 0;
    while (LauncherRunning(launcher)) {
        MSG message{};
        if (!GetMessage(&message, 0, 0, 0)) {
            quitTaken = true;
            quitCode = message.wParam;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
        if (message.message == WM_MOUSEMOVE)
            ShowHourglass();
    }
    if (quitTaken)
        PostQuitMessage(quitCode);
}

Start StartAndWait(const char* file, const char* parameters, const LauncherSetup& setup, const char* directory)
{
    HCURSOR saved = ShowHourglass();
    LauncherRef launcher;
    Start result = StartLauncher(file, parameters, setup, directory, launcher);
    if (result == Start::Started)
        WaitForLauncher(launcher);
    SetCursor(saved);
    return result;
}

// What the launcher left in the job file that `job` made, read through its
// descriptor: PGP's status, or a failed launcher without one.
JobOutcome ReadStatus(const ScopedTempFile& job)
{
    char text[kStatusReadLength + 1];
    ssize_t count = ::pread(job.Descriptor(), text, kStatusReadLength, 0);
    if (count < 0)
        return JobOutcome::LauncherFailed();
    text[count] = '\0';
    return HoldsStatusText(text) ? JobOutcome::PgpEnded(ParseStatusText(text)) : JobOutcome::LauncherFailed();
}

// Writes the six lines. Flushed here, so that a write error (a full disk)
// shows now and not only when the file is closed.
bool WriteJobFile(StreamFile& job, const char* pgpPath, const JobRequest& request, const char* capture)
{
    if (!StreamFailed(job)) {
        StreamPrintf(job, kJobFileFormat, pgpPath, request.options, request.input, request.output, request.extra,
                     capture);
        std::fflush(job.stream);
    }
    return !StreamFailed(job);
}

// How the launcher is to hand the pass phrase to PGP.
const char* PassPhraseRoute(const char* passPhraseTo)
{
    return ::strcasecmp(passPhraseTo, kRouteDescriptor) == 0 ? kRouteDescriptor : kRouteEnvironment;
}

// Appends what fits of `text` to the parameters, keeping `reserve` bytes free.
void AppendCut(char (&parameters)[kParametersSize], const char* text, std::size_t reserve = 0)
{
    std::size_t length = std::strlen(parameters);
    lstrcpyn(parameters + length, text, static_cast<int>(kParametersSize - length - reserve));
}

// The launcher's command tail as DOS would have carried it: the job file's
// name and, with a pass phrase, a blank and the pass phrase in double quotes,
// the pass phrase cut so that its closing quote still fits (244 characters
// behind an eight-character name). The two warnings do not stop the run.
void BuildParameters(const char* jobPath, const char* passphrase, char (&parameters)[kParametersSize], HWND owner)
{
    dos::PathParts parts;
    dos::SplitPath(jobPath, parts);
    parameters[0] = '\0';
    AppendCut(parameters, parts.name);
    AppendCut(parameters, parts.extension);
    if (passphrase != nullptr && passphrase[0] != '\0') {
        if (std::strchr(passphrase, '"') != nullptr)
            MessageBox(owner, kQuoteInPassPhrase, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
        AppendCut(parameters, " \"");
        AppendCut(parameters, passphrase, 1);
        AppendCut(parameters, "\"");
    }
    if (std::strlen(parameters) > kLongestParameters)
        MessageBox(owner, kPassPhraseTooLong, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

JobOutcome RunJob(const JobSite& site, const JobRequest& request, const char* capture)
{
    // Removed when the run is over, whichever way it ends.
    ScopedTempFile jobFile(site.tempDirectory, site.owner);
    {
        StreamFile job;
        OpenTempStream(job, jobFile.Path(), "w", 512, site.owner);
        if (!WriteJobFile(job, site.pgpPath, request, capture)) {
            MessageBox(site.owner, kCannotCreateJobFile, kBoxCaption, MB_OK | MB_ICONSTOP);
            return JobOutcome::NotStarted();
        }
    }

    posix::SecretBuffer<kParametersSize> parameters;  // holds the pass phrase
    BuildParameters(jobFile.Path(), request.passphrase, parameters.Text(), site.owner);
    // The shell gets the job name; the rest of the tail, behind its blank,
    // waits for the launcher on the hand-over pipe.
    char* tail = std::strchr(parameters.Text(), ' ');
    if (tail != nullptr)
        *tail++ = '\0';

    OwnedDescriptor messages(OpenLauncherMessages(capture));
    const std::string tempEntry = std::string("TEMP=") + site.tempDirectory;
    const std::string routeEntry = std::string(kPassPhraseRouteVariable) + "=" + PassPhraseRoute(site.passPhraseTo);
    const char* const environment[] = {tempEntry.c_str(), routeEntry.c_str(), kPassPhraseDescriptorVariable, nullptr};
    const LauncherSetup setup{tail, messages.Get(), environment};
    switch (StartAndWait(site.launcher, parameters.Text(), setup, site.libraryDirectory)) {
    case Start::NotFound:
        return JobOutcome::LauncherFailed();
    case Start::Refused:
        return JobOutcome::NotStarted();
    case Start::Started:
        break;
    }
    return ReadStatus(jobFile);
}

}  // namespace pgpkw
