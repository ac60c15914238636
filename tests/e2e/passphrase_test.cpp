// The pass phrase reaches PGP, and no process shows it on its command line.
// Every end-to-end test checks the scans afterwards; these make sure that the
// scans took place, and that they would see a pass phrase that is shown.
#include "support/kwhost_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {
namespace {

class Passphrase : public EndToEndTest {};

TEST_F(Passphrase, SignAndDecryptRunPgpWithItWhileNoCommandLineHoldsIt) {
    std::string in = WriteWork("plain.txt", "A secret.\n");
    ASSERT_EQ(KwhostWithPassphrase({"sign", in, Work("signed.asc"), "--to", "alice@example.org", "--encrypt"}).exitCode, 0);
    ASSERT_EQ(KwhostWithPassphrase({"decrypt", Work("signed.asc"), Work("read.txt")}).exitCode, 0);
    EXPECT_EQ(ReadFile(Work("read.txt")).rfind("A secret.\n", 0), 0u);
    // pgp-watch looked at every command line once in each of the two runs.
    EXPECT_EQ(PassphraseScans(), 2);
}

// The scanner itself: a process that shows a pass phrase in its arguments is
// caught.
TEST(PassphraseScanner, SeesAPassphraseOnAnotherProcessesCommandLine) {
    const KeyRing& ring = SharedKeyRing();
    std::string scratch = MakeScratchDirectory("kwe2e-scan");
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
    const std::string decoyCmdline = "/proc/" + std::to_string(decoyPid) + "/cmdline";
    while (!Contains(ReadFile(decoyCmdline), secret))
        usleep(1000);
    ProcessRequest watch;
    watch.argv = {ring.WatchingPgp(), "+bat", "-kv"};
    watch.environment = {"PATH=/usr/bin:/bin", "GNUPGHOME=" + ring.Home(), "PGPPASS=" + secret,
                         "KWTEST_SCAN_LOG=" + scratch + "/scan.log"};
    RunProcess(watch);
    kill(-decoyPid, SIGKILL);
    waitpid(decoyPid, nullptr, 0);
    std::string log = ReadFile(scratch + "/scan.log");
    EXPECT_TRUE(Contains(log, "hit /proc/" + std::to_string(decoyPid) + " sh")) << log;
    EXPECT_TRUE(Contains(log, "scanned")) << log;
    RemoveTree(scratch);
}

}  // namespace
}  // namespace e2e
