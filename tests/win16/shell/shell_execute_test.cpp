// ShellExecute: resolving the program, its error results, how the child is
// started, its task and DOS window, and their end while GetMessage waits.
#include "win16/shellchild.h"
#include "win16/support/failing_poll.h"
#include "win16/support/kernel_fixture.h"

#include "win16/quit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

namespace {

using pgpkw::test::ScopedEnvironment;
using pgpkw::test::WriteFile;
using win16_kernel_test::KernelTest;
using win16_kernel_test::ReadLines;

// LPARAM is 32 bits: the instance travels in it, the window found comes back
// through this variable.
HWND g_found = 0;

// Returning TRUE lets EnumWindows go on, FALSE stops it at the first window whose instance
// matches. Without a match g_found is not written, so the caller has to clear it first.
BOOL MatchInstance(HWND window, LPARAM instance)
{
    if (GetWindowWord(window, GWW_HINSTANCE) != static_cast<HINSTANCE>(instance))
        return TRUE;
    g_found = window;
    return FALSE;
}

// What a descriptor of this process refers to.
std::string DescriptorTarget(int fd)
{
    char target[256] = {};
    // readlink writes no terminator and cuts silently, so the length it returns decides the
    // string. A failure gives -1, which becomes an empty string.
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The cases share one chain: ShellExecute gives an instance, TaskWindow finds the window that
// carries it, GetWindowTask gives the task behind that window, and WaitWhileRunning pumps messages
// until one of the two is gone. The probe program learns from WIN16_PROBE_REPORT where to write
// what it saw of its own start, and RunProbe reads that back.
class Shell : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        m_report.emplace("WIN16_PROBE_REPORT", ReportPath().string());
    }
    std::filesystem::path ReportPath() const { return Folder() / "probe.report"; }

    static HWND TaskWindow(HINSTANCE instance)
    {
        // Cleared on each call: a window found earlier would otherwise be returned again after its
        // task has ended.
        g_found = 0;
        EnumWindows(MatchInstance, instance);
        return g_found;
    }

    // The job runner's wait: messages flow until the window or the task is gone.
    static void WaitWhileRunning(HWND window, HTASK task)
    {
        MSG msg;
        // The end of the child is noticed inside GetMessage, so the loop only asks whether window
        // and task still exist. A WM_QUIT makes GetMessage return 0; it is not dispatched, and the
        // wait goes on.
        while (IsWindow(window) && IsTask(task)) {
            if (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }

    // Starts `file` and waits for it; returns the probe's report lines.
    std::vector<std::string> RunProbe(const char* file, const char* parameters, const char* directory,
                                      const ShellChildSetup* setup = nullptr)
    {
        // Without a setup the plain ShellExecute is called, so the probe cases cover both entry
        // points.
        const HINSTANCE instance =
            setup != nullptr ? ShellExecuteWithSetup(0, nullptr, file, parameters, directory, SW_SHOWMINNOACTIVE, setup)
                             : ShellExecute(0, nullptr, file, parameters, directory, SW_SHOWMINNOACTIVE);
        EXPECT_GT(instance, 32) << file;
        // Results up to 32 are error codes, not instances. The check above only records the
        // failure, as a fatal assertion cannot be used in a function that returns a value; this
        // return keeps an error code from being looked up as an instance.
        if (instance <= 32)
            return {};
        const HWND window = TaskWindow(instance);
        EXPECT_NE(window, 0) << "the task's window exists when ShellExecute returns";
        WaitWhileRunning(window, GetWindowTask(window));
        // Read only after the wait, when the probe has had the time to write its whole report.
        return ReadLines(ReportPath());
    }

private:
    // Optional because the report path is put into it only in SetUp. It is destroyed with the
    // fixture, so the variable is still set while TearDown runs.
    std::optional<ScopedEnvironment> m_report;
};

TEST_F(Shell, ChildGetsItsArgumentsDirectoryNullInputAndNoOtherDescriptors)
{
    std::filesystem::create_directory(Folder() / "work");
    const std::string work = (Folder() / "work").string();
    // What a host may hold: a descriptor without close-on-exec, and a pipe as
    // standard input.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    // Above the three standard descriptors, so a leak would show as an extra number in the probe's
    // "fds=" line.
    ASSERT_GT(inheritable, STDERR_FILENO);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Keeps the real standard input while the pipe takes its place; it is put back right after the
    // run, before anything is compared.
    const int savedInput = ::dup(STDIN_FILENO);
    ::dup2(pipeEnds[0], STDIN_FILENO);
    // Blank and tab both separate arguments, and quotes hold one together and are dropped:
    // KW000123, then two words, then tab, three arguments after the program's own path.
    const std::vector<std::string> report = RunProbe(WIN16_CHILD_PROBE, "KW000123 \"two words\"\ttab", work.c_str());
    ::dup2(savedInput, STDIN_FILENO);
    for (int fd : {savedInput, pipeEnds[0], pipeEnds[1], inheritable})
        ::close(fd);
    // The directory is made canonical because the child reports its resolved path, which differs
    // from the given one if the temporary folder lies behind a symbolic link.
    const std::vector<std::string> expected = {
        "cwd=" + std::filesystem::canonical(work).string(),
        std::string("arg=") + WIN16_CHILD_PROBE,
        "arg=KW000123",
        "arg=two words",
        "arg=tab",
        "stdin=/dev/null",
        "fds=0 1 2",
        "stderr=" + DescriptorTarget(STDERR_FILENO),
    };
    EXPECT_EQ(report, expected);
}

TEST_F(Shell, SetupGivesTheChildItsStandardErrorVariablesAndHandOverAndLeavesTheCallerAlone)
{
    const std::string messages = (Folder() / "messages").string();
    // Close-on-exec, so the child can have this file only as its standard error, not under the
    // caller's number as well.
    const int messagesFd = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(messagesFd, 0);
    ScopedEnvironment gone("WIN16_TEST_GONE", "inherited");
    ScopedEnvironment kept("WIN16_TEST_KEPT", "inherited");
    ScopedEnvironment replaced("WIN16_TEST_REPLACED", "inherited");
    ScopedEnvironment show("WIN16_PROBE_SHOW", "WIN16_TEST_GONE:WIN16_TEST_KEPT:WIN16_TEST_REPLACED:WIN16_TEST_ADDED");
    const std::string callerError = DescriptorTarget(STDERR_FILENO);
    // A bare name removes the variable from the child, NAME=value sets it, and a null pointer ends
    // the list. WIN16_TEST_KEPT is not listed and must arrive as inherited.
    const char* const environment[] = {"WIN16_TEST_GONE", "WIN16_TEST_REPLACED=new", "WIN16_TEST_ADDED=added", nullptr};
    const char handOver[] = "\"the pass phrase\"";
    // The size leaves out the terminator: 15 characters and two quotes make 17, while sizeof gives
    // 18.
    ShellChildSetup setup{messagesFd, environment, "PROBE_HANDOVER", handOver, sizeof handOver - 1};

    std::vector<std::string> report = RunProbe(WIN16_CHILD_PROBE, "", nullptr, &setup);
    ::close(messagesFd);
    // Guards the erase below, which needs at least three lines to remove.
    ASSERT_GE(report.size(), 6u);
    report.erase(report.begin(), report.begin() + 3);  // cwd, argument zero, stdin
    // The hand-over brings one descriptor more than a start without a setup, hence 3 after the
    // standard ones.
    const std::vector<std::string> expected = {
        "fds=0 1 2 3",
        "stderr=" + std::filesystem::canonical(messages).string(),
        "env=WIN16_TEST_GONE unset",
        "env=WIN16_TEST_KEPT=inherited",
        "env=WIN16_TEST_REPLACED=new",
        "env=WIN16_TEST_ADDED=added",
        "handover=\"the pass phrase\"",
    };
    EXPECT_EQ(report, expected);
    // The caller's own state is as it was.
    EXPECT_STREQ(std::getenv("WIN16_TEST_GONE"), "inherited");
    EXPECT_STREQ(std::getenv("WIN16_TEST_REPLACED"), "inherited");
    EXPECT_EQ(std::getenv("WIN16_TEST_ADDED"), nullptr);
    EXPECT_EQ(std::getenv("PROBE_HANDOVER"), nullptr);
    EXPECT_EQ(DescriptorTarget(STDERR_FILENO), callerError);
}

// The child leads a process group of its own and blocks no signal, whatever
// the caller blocks; what the caller ignores stays ignored, as across exec.
TEST_F(Shell, ChildHasItsOwnProcessGroupNoBlockedSignalAndTheIgnoredOnes)
{
    // Asks the probe for the three signal lines that end its report.
    ScopedEnvironment signals("WIN16_PROBE_SIGNALS", "1");
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t savedMask;
    // A blocked signal stays blocked across fork and exec, so an all-zero mask in the child shows
    // that the start cleared it.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &savedMask), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction savedAction {};
    ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &savedAction), 0);
    const std::vector<std::string> report = RunProbe(WIN16_CHILD_PROBE, "", nullptr);
    ::sigaction(SIGUSR2, &savedAction, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);

    ASSERT_GE(report.size(), 3u);
    const std::vector<std::string> tail(report.end() - 3, report.end());
    EXPECT_EQ(tail[0], "blocked=0000000000000000");
    ASSERT_TRUE(tail[1].starts_with("ignored="));
    // Skips the eight characters of "ignored=" and reads the rest as a hexadecimal mask.
    const unsigned long long ignored = std::stoull(tail[1].substr(8), nullptr, 16);
    // Signal n is bit n - 1: where SIGUSR2 is 12, that is bit 11, or 800 in hexadecimal. Only this
    // bit is tested, since the test program may itself have been started with other signals
    // ignored.
    EXPECT_NE(ignored & (1ULL << (SIGUSR2 - 1)), 0u) << tail[1];
    EXPECT_EQ(tail[2], "group=own");
}

TEST_F(Shell, HandOverLargerThanOnePipeWriteIsRefused)
{
    // One byte over the limit. The expected 8 lies in the error range, so no child is started with
    // a shortened hand-over.
    const std::string tooMuch(SHELL_HAND_OVER_MAX + 1, 'x');
    ShellChildSetup setup{-1, nullptr, "PROBE_HANDOVER", tooMuch.data(), tooMuch.size()};
    EXPECT_EQ(ShellExecuteWithSetup(0, nullptr, WIN16_CHILD_PROBE, "", nullptr, SW_SHOWMINNOACTIVE, &setup), 8);
}

TEST_F(Shell, BareNameIsFoundInTheDirectoryThenOnPath)
{
    const std::filesystem::path probe = WIN16_CHILD_PROBE;
    const std::string directory = probe.parent_path().string();
    // The report's second line is argument zero, which shows the full path the bare name was
    // resolved to.
    std::vector<std::string> report = RunProbe(probe.filename().c_str(), "", directory.c_str());
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[1], "arg=" + probe.string()) << "found in the directory";

    ScopedEnvironment path("PATH", "/nonexistent:" + directory);
    // The folder holds no probe, so the search has to move on to PATH and get past its first
    // entry, which does not exist. The child still runs in the folder, not where the program was
    // found.
    report = RunProbe(probe.filename().c_str(), nullptr, Folder().c_str());
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[1], "arg=" + probe.string()) << "found on PATH";
    EXPECT_EQ(report[0], "cwd=" + std::filesystem::canonical(Folder()).string());
}

TEST_F(Shell, RelativePathIsTakenFromTheDirectory)
{
    std::filesystem::create_directory(Folder() / "bin");
    // A copy under a path that exists only below the folder, so resolving against the test's own
    // current directory could not find it.
    std::filesystem::copy_file(WIN16_CHILD_PROBE, Folder() / "bin" / "probe");
    const std::vector<std::string> report = RunProbe("bin/probe", "", Folder().c_str());
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[1], "arg=" + (Folder() / "bin" / "probe").string());
}

TEST_F(Shell, FailuresGiveTheirResultsAndLeaveNoTask)
{
    WriteFile(Folder() / "not-executable", "#!/bin/sh\nexit 0\n", 0644);
    // Mode 0654 gives execute permission to the group but not to the owner, so looking for just
    // any execute bit would wrongly accept the file.
    WriteFile(Folder() / "group-only", "#!/bin/sh\nexit 0\n", 0654);
    WriteFile(Folder() / "bad-format", "neither a program nor a script\n", 0755);
    std::filesystem::create_directory(Folder() / "adir");
    const std::string folder = Folder().string();
    const std::string missingDir = (Folder() / "nodir").string();
    // PATH holds only the test's folder, so a bare name cannot match a program of the system.
    ScopedEnvironment path("PATH", folder);
    // A missing file gives 2, a missing directory 3, denied access 5, a bad format 11 and an
    // unsupported operation 31. The same file "not-executable" gives 3 in the missing directory
    // and 5 in the existing one: the directory is reported before the permission.
    const struct {
        const char* operation;
        const char* file;
        const char* directory;
        HINSTANCE expected;
    } cases[] = {
        {nullptr, "no-such-program", folder.c_str(), 2},
        {nullptr, "./no-such-program", folder.c_str(), 2},
        {nullptr, "", folder.c_str(), 2},
        {nullptr, "nodir/program", folder.c_str(), 3},
        {nullptr, "not-executable", missingDir.c_str(), 3},
        {nullptr, "not-executable", folder.c_str(), 5},
        {nullptr, "group-only", folder.c_str(), 5},
        {nullptr, "./adir", folder.c_str(), 5},
        {nullptr, "bad-format", folder.c_str(), 11},
        {"print", WIN16_CHILD_PROBE, folder.c_str(), 31},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShellExecute(0, c.operation, c.file, "", c.directory, SW_SHOWMINNOACTIVE), c.expected)
            << "\"" << c.file << "\" in " << c.directory;
    }
    // The "print" case names the probe itself, so a report here would mean that it ran in spite of
    // the error result.
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
}

TEST_F(Shell, TaskAndWindowGoAwayWhenTheChildEndsWhileGetMessageWaits)
{
    const HINSTANCE instance = ShellExecute(0, "open", "sleep", "0.2", Folder().c_str(), SW_SHOWMINNOACTIVE);
    ASSERT_GT(instance, 32);
    const HWND window = TaskWindow(instance);
    ASSERT_NE(window, 0);
    const HTASK task = GetWindowTask(window);
    EXPECT_TRUE(IsTask(task));
    EXPECT_NE(task, GetCurrentTask());
    char name[260];
    // The child's instance answers with the program's path while the task lives; the same call
    // must give 0 once it has ended.
    ASSERT_GT(GetModuleFileName(instance, name, sizeof name), 0);
    EXPECT_EQ(std::filesystem::path(name).filename(), "sleep");

    WaitWhileRunning(window, task);
    EXPECT_FALSE(IsTask(task));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(TaskWindow(instance), 0);
    EXPECT_EQ(GetModuleFileName(instance, name, sizeof name), 0) << "the task's instance is released";
}

// A loop whose poll keeps failing still sees the child end (and does not
// spin on the failures, which would never reap it).
TEST_F(Shell, TheEndOfAChildIsSeenAlsoWhilePollFails)
{
    const HINSTANCE instance = ShellExecute(0, nullptr, "sleep", "0.2", Folder().c_str(), SW_SHOWMINNOACTIVE);
    ASSERT_GT(instance, 32);
    const HWND window = TaskWindow(instance);
    ASSERT_NE(window, 0);
    const HTASK task = GetWindowTask(window);
    {
        // Made only after the start and gone at the end of the block, so just the wait runs with a
        // failing poll.
        win16_kernel_test::FailingPoll failing(ENOMEM);
        WaitWhileRunning(window, task);
        // Shows that the wait really went through the failing poll; without it the case could pass
        // untested.
        EXPECT_GT(win16_kernel_test::FailingPoll::Failures(), 0u);
    }
    EXPECT_FALSE(IsTask(task));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Shell, WaitingForAChildTakesAlmostNoProcessorTime)
{
    const HINSTANCE instance = ShellExecute(0, nullptr, "sleep", "1", Folder().c_str(), SW_SHOWMINNOACTIVE);
    ASSERT_GT(instance, 32);
    const HWND window = TaskWindow(instance);
    ASSERT_NE(window, 0);
    // RUSAGE_SELF counts this process only, so the time of the child does not enter the sum.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    WaitWhileRunning(window, GetWindowTask(window));
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const auto micros = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
    const long long used =
        micros(after.ru_utime) - micros(before.ru_utime) + micros(after.ru_stime) - micros(before.ru_stime);
    // The limit is 2 percent of the second waited; a loop that spins would use far more.
    EXPECT_LT(used, 20000) << "microseconds of CPU time while waiting one second";
}

// The state letter of a process ("Z" for one that has ended but is not
// collected), empty when there is no such process.
std::string ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line reads "pid (name) state ...", and the name may itself hold blanks and parentheses,
    // so the last ")" is the one that counts. In "42 (a) b) Z 1" it stands at 8 and the state at
    // 10. A missing process gives an empty line and so an empty result.
    std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? std::string() : line.substr(close + 2, 1);
}

// A quit request (as a signal handler makes it) ends the child and what the
// child started, even a grandchild that ignores SIGTERM, and GetMessage gives
// WM_QUIT.
TEST_F(Shell, QuitRequestEndsTheChildAndItsProcessGroup)
{
    const std::filesystem::path script = Folder() / "starter";
    const std::filesystem::path pidFile = Folder() / "grandchild.pid";
    // An ignored SIGTERM stays ignored across exec, and exec keeps the process number, so $! names
    // the sleep itself. The wait keeps the script alive as its parent.
    WriteFile(script, "#!/bin/sh\n(trap '' TERM; exec sleep 600 >/dev/null 2>&1) &\necho $! >\"$1\"\nwait\n", 0755);
    const HINSTANCE instance =
        ShellExecute(0, nullptr, script.c_str(), pidFile.c_str(), Folder().c_str(), SW_SHOWMINNOACTIVE);
    ASSERT_GT(instance, 32);
    const HWND window = TaskWindow(instance);
    ASSERT_NE(window, 0);
    const HTASK task = GetWindowTask(window);
    std::vector<std::string> lines;
    // The file is read again every 10 milliseconds, for at most 10 seconds, until the script has
    // written the number.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         lines.empty() && std::chrono::steady_clock::now() < deadline; lines = ReadLines(pidFile))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(lines.size(), 1u) << "the child did not start its own child";
    const pid_t grandchild = std::stoi(lines[0]);

    ASSERT_TRUE(win16::EnableQuitRequests());
    win16::RequestQuit();
    MSG msg;
    // Drops other messages; GetMessage returns 0 only for WM_QUIT, which is then left in msg.
    while (GetMessage(&msg, 0, 0, 0)) {
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // WM_QUIT may arrive before the child is gone, so its end is waited for separately.
    WaitWhileRunning(window, task);
    EXPECT_FALSE(IsTask(task));

    std::string state = ProcessState(grandchild);
    // Once its parent is gone, another process has to collect the grandchild, which can take a
    // while; "Z" therefore counts as ended.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !state.empty() && state != "Z" && std::chrono::steady_clock::now() < deadline;
         state = ProcessState(grandchild))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(state.empty() || state == "Z") << "the grandchild that ignores SIGTERM lives on: " << state;
    // Keeps a failed run from leaving the sleep behind for ten minutes.
    if (!state.empty() && state != "Z")
        ::kill(grandchild, SIGKILL);
}

TEST_F(Shell, ResetEndsChildTasksStillRunning)
{
    const HINSTANCE instance = ShellExecute(0, nullptr, "sleep", "30", Folder().c_str(), SW_SHOWMINNOACTIVE);
    ASSERT_GT(instance, 32);
    const HWND window = TaskWindow(instance);
    ASSERT_NE(window, 0);
    const HTASK task = GetWindowTask(window);
    // No message is fetched between this call and the checks, so Reset itself has to end the task
    // and remove its window.
    win16::test::Reset();
    EXPECT_FALSE(IsTask(task));
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
