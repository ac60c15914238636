// A stop signal ends kwhost's run while PGP runs: the launcher and PGP go,
// the library takes its failure path, nothing is left in TEMP, no output is
// claimed, and kwhost ends by the signal.
#include "host/support/host_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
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
    BackgroundKwhost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                     const std::string& errorFile) {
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
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
    ~BackgroundKwhost() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t Pid() const { return m_pid; }

    // The wait status once it has ended, within `patience`.
    std::optional<int> WaitForEnd(std::chrono::milliseconds patience) {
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
std::vector<pid_t> LiveMembers(pid_t wanted) {
    std::vector<pid_t> members;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return members;
    while (dirent* entry = ::readdir(proc)) {
        pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::string stat = e2e::ReadFile("/proc/" + std::to_string(pid) + "/stat");
        std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        pid_t group = 0;
        fields >> state >> parent >> group;
        if (group == wanted && state != "Z" && state != "X")
            members.push_back(pid);
    }
    ::closedir(proc);
    return members;
}

// Waits (10 s at most) until no process of the group lives any more; those
// still there then.
std::vector<pid_t> MembersLeft(pid_t group) {
    std::vector<pid_t> left = LiveMembers(group);
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !left.empty() && std::chrono::steady_clock::now() < deadline; left = LiveMembers(group))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return left;
}

class Stop : public HostTest, public ::testing::WithParamInterface<int> {};

TEST_P(Stop, EndsTheRunLeavingNothingBehind) {
    const int signal = GetParam();
    const std::string output = Work("out.asc");
    const std::string errors = Root() + "/kwhost-stderr";
    // PGP records the launcher's /proc stat (its pid and process group), then
    // sleeps far longer than the test waits.
    BackgroundKwhost kwhost({"--ui", "headless", "encrypt", WriteWork("plain.txt", "Hello.\n"), output, "--to", "alice"},
                            Environment({"FAKEPGP_CAT_FILE=/proc/%PPID%/stat", "FAKEPGP_SLEEP_MS=600000"}), errors);
    ASSERT_GT(kwhost.Pid(), 0);

    std::vector<fakepgp::Record> runs;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         runs.empty() && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        runs = PgpRuns();
    }
    ASSERT_EQ(runs.size(), 1u) << "PGP did not start";
    ASSERT_TRUE(runs[0].catFile.has_value());
    std::istringstream launcherStat(*runs[0].catFile);
    pid_t launcher = 0;
    launcherStat >> launcher;
    std::string stat = runs[0].catFile->substr(runs[0].catFile->rfind(')') + 2);
    std::istringstream fields(stat);
    std::string state;
    pid_t parent = 0;
    pid_t group = 0;
    fields >> state >> parent >> group;
    EXPECT_EQ(parent, kwhost.Pid()) << "the launcher is kwhost's child";
    EXPECT_EQ(group, launcher) << "the launcher leads a process group of its own";

    ASSERT_EQ(::kill(kwhost.Pid(), signal), 0);
    std::optional<int> status = kwhost.WaitForEnd(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "kwhost did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "wait status " << *status;
    EXPECT_TRUE(Contains(e2e::ReadFile(errors), std::string("kwhost: the run was stopped by SIG") + sigabbrev_np(signal)))
        << e2e::ReadFile(errors);
    EXPECT_FALSE(e2e::FileExists(output)) << "an output was claimed";
    EXPECT_EQ(MembersLeft(launcher), std::vector<pid_t>{}) << "the launcher's group lives on";
}

INSTANTIATE_TEST_SUITE_P(Signals, Stop, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("SIG") + sigabbrev_np(info.param);
                         });

}  // namespace
}  // namespace host
