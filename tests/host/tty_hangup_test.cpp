// A terminal that goes away under an open dialog. With SIGHUP ignored (as
// under nohup) nothing ends kwhost but its own notice that the input has
// hung up: the dialog must then end as the headless one does, not wait for
// ever on a descriptor that stays ready.
#include "support/host_fixture.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

class TtyHangUp : public HostTest {};

// Reads what the program writes to the terminal until `text` has come, for
// five seconds at the most.
bool ReadUntil(int terminal, const std::string& text)
{
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd output{terminal, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&output, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char bytes[4096];
        ssize_t count = ::read(terminal, bytes, sizeof bytes);
        if (count <= 0)
            return false;
        seen.append(bytes, static_cast<std::size_t>(count));
    }
    return true;
}

// The child's exit status once it has ended, within ten seconds; it is
// killed otherwise.
std::optional<int> WaitForEnd(pid_t child)
{
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return std::nullopt;
}

TEST_F(TtyHangUp, AnOpenDialogEndsWhenTheTerminalGoes)
{
    std::string mail = WriteWork("mail.txt", "A mail without a key.\n");
    std::vector<std::string> environment = Environment();
    environment.push_back("TERM=xterm");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = PGPKW_BIN_DIR "/kwhost";
    std::vector<std::string> arguments = {program, "--ui", "tty", "keys", mail};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int terminal = -1;
    pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    bool shown = ReadUntil(terminal, "(KW) PGP Key Management");
    ::close(terminal);
    std::optional<int> status = WaitForEnd(child);
    ASSERT_TRUE(shown) << "the key dialog never came up";
    ASSERT_TRUE(status.has_value()) << "kwhost went on waiting on a terminal that is gone";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace host
