// A stop signal ends kwhost's run while PGP runs: the launcher and PGP go,
// the library takes its failure path, nothing is left in TEMP, no output is
// claimed, and kwhost ends by the signal.
#include "host/support/host_fixture.h"
#include "support/proc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

// A kwhost running in the background, its standard error in a file.
class BackgroundKwhost {
public:
    // `directory`: kwhost's working directory when not empty; `fd3`: a file
    // to read on descriptor 3 when not empty; `input` and `output`: the
    // descriptors that become standard input and output when not -1 (else
    // /dev/null).
    BackgroundKwhost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                     const std::string& errorFile, const std::string& directory = {}, const std::string& fd3 = {},
                     int input = -1, int output = -1)
    {
        std::vector<std::string> argv = {PGPKW_BIN_DIR "/kwhost"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (std::string& each : argv)
            args.push_back(each.data());
        args.push_back(nullptr);
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (std::string& each : env)
            envp.push_back(each.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!fd3.empty())
            posix_spawn_file_actions_addopen(&actions, 3, fd3.c_str(), O_RDONLY, 0);
        if (!directory.empty())
            posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&m_pid, argv[0].c_str(), &actions, &attributes, args.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    BackgroundKwhost(const BackgroundKwhost&) = delete;
    BackgroundKwhost& operator=(const BackgroundKwhost&) = delete;
    ~BackgroundKwhost()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t Pid() const { return m_pid; }

    // The wait status once it has ended, within `patience`.
    std::optional<int> WaitForEnd(std::chrono::milliseconds patience)
    {
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd < 0)
            return std::nullopt;
        pollfd ended{pidfd, POLLIN, 0};
        int ready = ::poll(&ended, 1, static_cast<int>(patience.count()));
        ::close(pidfd);
        int status = 0;
        if (ready == 1 && ::waitpid(m_pid, &status, 0) == m_pid)
            m_status = status;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// The live processes of a process group: a zombie has ended, whether or
// not its parent (init, once its own parent has gone) has collected it yet.
std::vector<pid_t> LiveMembers(pid_t wanted)
{
    std::vector<pid_t> members;
    for (pid_t pid : pgpkw::test::ListedProcesses()) {
        std::optional<pgpkw::test::ProcessStatus> status = pgpkw::test::ReadProcessStatus(pid);
        if (status && status->group == wanted && status->state != "Z" && status->state != "X")
            members.push_back(pid);
    }
    return members;
}

// Waits (10 s at most) until no process of the group lives any more; those
// still there then.
std::vector<pid_t> MembersLeft(pid_t group)
{
    std::vector<pid_t> left = LiveMembers(group);
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !left.empty() && std::chrono::steady_clock::now() < deadline; left = LiveMembers(group))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return left;
}

// The launcher's pid, parent and process group from the /proc stat that
// the stand-in PGP recorded (FAKEPGP_CAT_FILE=/proc/%PPID%/stat).
struct LauncherStat {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
};

LauncherStat ParseLauncherStat(const std::string& stat)
{
    LauncherStat launcher;
    std::istringstream(stat) >> launcher.pid;
    if (std::optional<pgpkw::test::ProcessStatus> status = pgpkw::test::ParseProcessStatus(stat)) {
        launcher.parent = status->parent;
        launcher.group = status->group;
    }
    return launcher;
}

// Waits (10 s at most) for the one run of the stand-in PGP to be recorded.
std::vector<fakepgp::Record> WaitForPgp(const std::function<std::vector<fakepgp::Record>()>& runs)
{
    std::vector<fakepgp::Record> seen = runs();
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         seen.empty() && std::chrono::steady_clock::now() < deadline; seen = runs())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return seen;
}

class Stop : public HostTest, public ::testing::WithParamInterface<int> {};

TEST_P(Stop, EndsTheRunLeavingNothingBehind)
{
    const int signal = GetParam();
    const std::string output = Work("out.asc");
    const std::string errors = Root() + "/kwhost-stderr";
    // PGP records the launcher's /proc stat (its pid and process group), then
    // sleeps far longer than the test waits.
    BackgroundKwhost kwhost(
        {"--ui", "headless", "encrypt", WriteWork("plain.txt", "Hello.\n"), output, "--to", "alice"},
        Environment({"FAKEPGP_CAT_FILE=/proc/%PPID%/stat", "FAKEPGP_SLEEP_MS=600000"}), errors);
    ASSERT_GT(kwhost.Pid(), 0);

    std::vector<fakepgp::Record> runs = WaitForPgp([this] { return PgpRuns(); });
    ASSERT_EQ(runs.size(), 1u) << "PGP did not start";
    ASSERT_TRUE(runs[0].catFile.has_value());
    LauncherStat stat = ParseLauncherStat(*runs[0].catFile);
    const pid_t launcher = stat.pid;
    ASSERT_GT(launcher, 1);
    EXPECT_EQ(stat.parent, kwhost.Pid()) << "the launcher is kwhost's child";
    EXPECT_EQ(stat.group, launcher) << "the launcher leads a process group of its own";

    ASSERT_EQ(::kill(kwhost.Pid(), signal), 0);
    std::optional<int> status = kwhost.WaitForEnd(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "kwhost did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "wait status " << *status;
    EXPECT_TRUE(Contains(ReadFile(errors), std::string("kwhost: the run was stopped by SIG") + sigabbrev_np(signal)))
        << ReadFile(errors);
    EXPECT_FALSE(FileExists(output)) << "an output was claimed";
    EXPECT_EQ(MembersLeft(launcher), std::vector<pid_t>{}) << "the launcher's group lives on";
}

// Standard input as IN is read before a stop signal only asks the run to
// end, so a stream that never ends cannot hold kwhost up: it ends by the
// signal at once, PGP never runs, and its stand-in file goes with it.
TEST_P(Stop, EndsWhileItReadsStandardInput)
{
    const int signal = GetParam();
    const std::string temp = Root() + "/temp";
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    BackgroundKwhost kwhost({"--ui", "headless", "encrypt", "-", Work("out.asc"), "--to", "alice"}, Environment(),
                            Root() + "/kwhost-stderr", {}, {}, feed[0]);
    ::close(feed[0]);
    ASSERT_GT(kwhost.Pid(), 0);
    ASSERT_EQ(::write(feed[1], "Hello,\n", 7), 7);
    // The stand-in file is made just before kwhost reads into it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::is_empty(temp) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(std::filesystem::is_empty(temp)) << "kwhost made no stand-in file";

    ASSERT_EQ(::kill(kwhost.Pid(), signal), 0);
    std::optional<int> status = kwhost.WaitForEnd(std::chrono::seconds(10));
    ::close(feed[1]);
    ASSERT_TRUE(status.has_value()) << "kwhost waited for the end of standard input";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "wait status " << *status;
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the stand-in file was left in TEMP";
    EXPECT_TRUE(PgpRuns().empty()) << "PGP ran";
    EXPECT_FALSE(FileExists(Work("out.asc")));
}

// The result is copied to standard output once the stop signals end kwhost
// again, so a reader that does not read cannot hold up a stop either.
TEST_P(Stop, EndsWhileItWritesStandardOutput)
{
    const int signal = GetParam();
    int result[2];
    ASSERT_EQ(::pipe2(result, O_CLOEXEC), 0);
    // More than a pipe holds: the copy waits for the reader, which never reads.
    std::string message = WriteWork("big.txt", std::string(1 << 20, 'x'));
    BackgroundKwhost kwhost({"--ui", "headless", "encrypt", message, "-", "--to", "alice"},
                            Environment({"FAKEPGP_COPY_STDIN=1"}), Root() + "/kwhost-stderr", {}, {}, -1, result[1]);
    ::close(result[1]);
    ASSERT_GT(kwhost.Pid(), 0);
    int waiting = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((::ioctl(result[0], FIONREAD, &waiting) != 0 || waiting == 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(waiting, 0) << "kwhost did not begin the copy";

    ASSERT_EQ(::kill(kwhost.Pid(), signal), 0);
    std::optional<int> status = kwhost.WaitForEnd(std::chrono::seconds(10));
    ::close(result[0]);
    ASSERT_TRUE(status.has_value()) << "kwhost waited for its reader";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "wait status " << *status;
    EXPECT_TRUE(std::filesystem::is_empty(Root() + "/temp")) << "the stand-in file was left in TEMP";
}

// kwhost killed outright (SIGKILL, the OOM killer) stops nothing itself: the
// launcher learns of its parent's end and takes PGP with it. The library's
// own files of the run stay behind, as nobody is left to remove them.
using KilledOutright = HostTest;

TEST_F(KilledOutright, TheLauncherEndsAndTakesPgpWithIt)
{
    const std::string errors = Root() + "/kwhost-stderr";
    BackgroundKwhost kwhost(
        {"--ui", "headless", "encrypt", WriteWork("plain.txt", "Hello.\n"), Work("out.asc"), "--to", "alice"},
        Environment({"FAKEPGP_CAT_FILE=/proc/%PPID%/stat", "FAKEPGP_SLEEP_MS=600000"}), errors);
    ASSERT_GT(kwhost.Pid(), 0);
    std::vector<fakepgp::Record> runs = WaitForPgp([this] { return PgpRuns(); });
    ASSERT_EQ(runs.size(), 1u) << "PGP did not start";
    ASSERT_TRUE(runs[0].catFile.has_value());
    const pid_t launcher = ParseLauncherStat(*runs[0].catFile).pid;
    ASSERT_GT(launcher, 1);

    ASSERT_EQ(::kill(kwhost.Pid(), SIGKILL), 0);
    ASSERT_TRUE(kwhost.WaitForEnd(std::chrono::seconds(10)).has_value()) << "kwhost did not end";
    std::vector<pid_t> left = MembersLeft(launcher);
    EXPECT_EQ(left, std::vector<pid_t>{}) << "the launcher's group lives on";
    for (pid_t pid : left)
        ::kill(pid, SIGKILL);
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/temp"))
        std::filesystem::remove(entry.path());
}

// While kwhost holds the pass phrase, a signal that dumps core writes no
// core file: kwhost is not dumpable.
using Undumpable = HostTest;

TEST_F(Undumpable, NoCoreFileWhileThePassPhraseIsHeld)
{
    const std::string folder = Work("cores");
    std::filesystem::create_directory(folder);
    const std::string passphrase = WriteWork("passphrase", "my secret words\n");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
    rlimit unlimited{RLIM_INFINITY, saved.rlim_max};
    if (::setrlimit(RLIMIT_CORE, &unlimited) != 0 || saved.rlim_max != RLIM_INFINITY)
        GTEST_SKIP() << "core files cannot be enabled here";
    std::optional<int> status;
    {
        BackgroundKwhost kwhost({"--ui", "headless", "--passphrase-fd", "3", "sign", WriteWork("plain.txt", "Hi.\n"),
                                 Work("signed.asc"), "--to", "alice"},
                                Environment({"FAKEPGP_CAT_FILE=/proc/%PPID%/stat", "FAKEPGP_SLEEP_MS=600000"}),
                                Root() + "/kwhost-stderr", folder, passphrase);
        ::setrlimit(RLIMIT_CORE, &saved);
        ASSERT_GT(kwhost.Pid(), 0);
        std::vector<fakepgp::Record> runs = WaitForPgp([this] { return PgpRuns(); });
        ASSERT_EQ(runs.size(), 1u) << "PGP did not start";
        ASSERT_TRUE(runs[0].catFile.has_value());
        const pid_t launcher = ParseLauncherStat(*runs[0].catFile).pid;
        ASSERT_EQ(::kill(kwhost.Pid(), SIGQUIT), 0);
        status = kwhost.WaitForEnd(std::chrono::seconds(10));
        // SIGQUIT ends kwhost where it stands; the launcher and PGP it leaves
        // go here.
        if (launcher > 1)
            ::killpg(launcher, SIGKILL);
    }
    ASSERT_TRUE(status.has_value()) << "kwhost did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGQUIT) << "wait status " << *status;
    std::vector<std::string> cores;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        cores.push_back(entry.path().filename().string());
    EXPECT_EQ(cores, std::vector<std::string>{}) << "a core file holds the pass phrase";
    // Nor is what it left in TEMP this test's question.
    for (const std::string& name : pgpkw::test::LibraryTempFiles(Root() + "/temp"))
        std::filesystem::remove(Root() + "/temp/" + name);
}

INSTANTIATE_TEST_SUITE_P(Signals, Stop, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("SIG") + sigabbrev_np(info.param);
                         });

}  // namespace
}  // namespace host
