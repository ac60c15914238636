// The pass phrase reaches PGP, and no process shows it on its command line.
// Every end-to-end test checks the scans afterwards; these make sure that the
// scans took place, and that they would see a pass phrase that is shown.
#include "support/end_to_end_fixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {
namespace {

class Passphrase : public EndToEndTest {};

// A process of no concern to this program: a grandchild left to init, which
// shows `secret` among its arguments until it is killed.
class ForeignDecoy {
public:
    explicit ForeignDecoy(const std::string& secret)
    {
        int report[2];
        if (pipe(report) != 0)
            return;
        const pid_t child = fork();
        if (child == 0) {
            if (fork() == 0) {
                setsid();
                const pid_t self = getpid();
                (void)!write(report[1], &self, sizeof self);
                int null = open("/dev/null", O_RDWR);
                for (int fd : {0, 1, 2})
                    dup2(null, fd);
                closefrom(3);
                execl("/bin/sh", "sh", "-c", "sleep 20", "sh", secret.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            _exit(0);
        }
        close(report[1]);
        if (child > 0) {
            waitpid(child, nullptr, 0);
            if (read(report[0], &m_pid, sizeof m_pid) != sizeof m_pid)
                m_pid = -1;
        }
        close(report[0]);
        const std::string cmdline = "/proc/" + std::to_string(m_pid) + "/cmdline";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_pid > 0 && !Contains(ReadFile(cmdline), secret) && std::chrono::steady_clock::now() < deadline)
            usleep(1000);
        m_showing = m_pid > 0 && Contains(ReadFile(cmdline), secret);
    }
    ~ForeignDecoy()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
    }
    ForeignDecoy(const ForeignDecoy&) = delete;
    ForeignDecoy& operator=(const ForeignDecoy&) = delete;

    bool Showing() const { return m_showing; }

private:
    pid_t m_pid = -1;
    bool m_showing = false;
};

TEST_F(Passphrase, SignAndDecryptRunPgpWithItWhileNoCommandLineHoldsIt)
{
    std::string in = WriteWork("plain.txt", "A secret.\n");
    ASSERT_EQ(KwhostWithPassphrase({"sign", in, Work("signed.asc"), "--to", "alice@example.org", "--encrypt"}).exitCode,
              0);
    ASSERT_EQ(KwhostWithPassphrase({"decrypt", Work("signed.asc"), Work("read.txt")}).exitCode, 0);
    EXPECT_EQ(ReadFile(Work("read.txt")).rfind("A secret.\n", 0), 0u);
    // pgp-watch looked at every command line once in each of the two runs.
    EXPECT_EQ(PassphraseScans(), 2);
}

// The pass phrase that kwhost is given on the command line of a process that
// is not this program's (another test program typing the same throwaway pass
// phrase through tmux, say) is no leak of kwhost's: the checks after the run
// leave it alone. The pass phrase is one of this test's own, so that the
// decoy cannot trouble the checks of other programs that do not look at
// their own processes only; it is the wrong one, so the decryption fails
// (and the output is a copy of the input, as always then).
TEST_F(Passphrase, AnotherProgramShowingTheSamePassphraseIsNoLeakOfKwhosts)
{
    const std::string passphrase = "kw e2e foreign decoy 3b8d";
    ForeignDecoy decoy(passphrase);
    ASSERT_TRUE(decoy.Showing());
    std::string in = WriteWork("plain.txt", "A secret.\n");
    ASSERT_EQ(Kwhost({"encrypt", in, Work("encrypted.asc"), "--to", "alice@example.org"}).exitCode, 0);
    ProcessResult run = KwhostWithPassphrase({"decrypt", Work("encrypted.asc"), Work("read.txt")}, passphrase);
    EXPECT_TRUE(Contains(run.err, "Decryption failed!")) << run.err;
    EXPECT_TRUE(Contains(run.err, Pgp().wrongPassphraseOnDecrypt)) << run.err;
}

// The scanner itself: a process that shows a pass phrase in its arguments is
// caught.
TEST(PassphraseScanner, SeesAPassphraseOnAnotherProcessesCommandLine)
{
    const KeyRing& ring = SharedKeyRing();
    const pgpkw::test::ScratchDir scratch("kwe2e-scan");
    const std::string secret = "shown-on-purpose-91c2";
    // The decoy shows the secret among its arguments until it is killed.
    pid_t decoyPid = fork();
    ASSERT_GE(decoyPid, 0);
    if (decoyPid == 0) {
        // A group of its own, so that its sleep goes with it; and not the
        // test's output, which a lingering child would keep open.
        setpgid(0, 0);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl("/bin/sh", "sh", "-c", "sleep 5; exit 0", "sh", secret.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The decoy shows the secret once it has exec'd sh.
    const std::string decoyCmdline = "/proc/" + std::to_string(decoyPid) + "/cmdline";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Contains(ReadFile(decoyCmdline), secret) && std::chrono::steady_clock::now() < deadline)
        usleep(1000);
    if (!Contains(ReadFile(decoyCmdline), secret)) {
        kill(-decoyPid, SIGKILL);
        waitpid(decoyPid, nullptr, 0);
        FAIL() << "the decoy never showed the secret on its command line";
    }
    ProcessRequest watch;
    watch.argv = {ring.WatchingPgp(), "+bat", "-kv"};
    watch.environment = {"PATH=/usr/bin:/bin", "GNUPGHOME=" + ring.Home(), "PGPPASS=" + secret,
                         "KWTEST_SCAN_LOG=" + (scratch / "scan.log"), "KWTEST_ROOT_PID=" + std::to_string(getpid())};
    RunProcess(watch);
    kill(-decoyPid, SIGKILL);
    waitpid(decoyPid, nullptr, 0);
    std::string log = ReadFile(scratch / "scan.log");
    EXPECT_TRUE(Contains(log, "hit /proc/" + std::to_string(decoyPid) + " sh")) << log;
    EXPECT_TRUE(Contains(log, "scanned")) << log;
}

}  // namespace
}  // namespace e2e
