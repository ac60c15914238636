// Temp files in a folder that another user may write (world-writable, no
// sticky bit): that user swaps the capture file or the job file, while PGP
// runs, for a file of their own or for a symbolic link to a file of the
// user's. A BAD verdict must not become good, and no file of the user's is
// truncated or written. Needs root, to make the second user.
#include "pgpkw/exports.h"
#include "library/support/operations_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pgpkw::test {
namespace {

int RunCommand(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A throwaway user for the test's life. useradd waits for nobody: another
// program may hold the password file's lock for a moment, so it is tried
// again until a deadline.
class SecondUser {
public:
    SecondUser() : m_name("kwswap" + std::to_string(::getpid()))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (RunCommand("useradd -M -N -s /usr/sbin/nologin " + m_name + " 2>/dev/null") != 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (const passwd* entry = ::getpwnam(m_name.c_str())) {
            m_uid = entry->pw_uid;
            m_gid = entry->pw_gid;
        }
    }
    ~SecondUser()
    {
        if (m_uid == 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (RunCommand("userdel " + m_name + " 2>/dev/null") != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    SecondUser(const SecondUser&) = delete;
    SecondUser& operator=(const SecondUser&) = delete;

    bool Made() const { return m_uid != 0; }
    // The shell command `script` run as this user.
    std::string As(const std::string& script) const
    {
        return "setpriv --reuid=" + std::to_string(m_uid) + " --regid=" + std::to_string(m_gid) +
               " --clear-groups /bin/sh -c '" + script + "'";
    }

private:
    std::string m_name;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// While it lives, a library call that blocks on opening the FIFO named in
// the file `pathFile` is set free again now and then, by a writer that opens
// it and goes: the test then fails instead of hanging.
class FifoWatch {
public:
    explicit FifoWatch(std::string pathFile) : m_pathFile(std::move(pathFile)), m_thread([this] { Watch(); }) {}
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    ~FifoWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    // Whether a call was found blocked on the FIFO.
    bool Blocked() const { return m_blocked; }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(2), [this] { return m_done; })) {
            std::string fifo = ReadFileIfPresent(m_pathFile).value_or("");
            if (!fifo.empty() && fifo.back() == '\n')
                fifo.pop_back();
            // Opens only while a reader waits on it.
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_blocked = true;
                ::close(fd);
            }
        }
    }

    std::string m_pathFile;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_blocked{false};
    std::thread m_thread;
};

// In the words of the settings' defaults, which the fixture keeps.
constexpr char kBadLine[] = "WARNING: Bad signature, doesn't match file contents!\n";
constexpr char kForgedGood[] = "Good signature from user \"Mallory <m@example.org>\".\n";

class SwappedTempFileTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (::geteuid() != 0)
            GTEST_SKIP() << "a second user can be made only by root; the swap is not tried";
        user.emplace();
        if (!user->Made())
            GTEST_SKIP() << "useradd failed; the swap is not tried";
        // The stand-in PGP and its files must be reachable by the second user
        // only where the test says; TEMP is writable by all, without the
        // sticky bit.
        ::chmod(TempDir().c_str(), 0777);
        std::strcpy(g_state.settings.passPhraseTo, "PGPPASSFD");
        message = WorkDir() + "/signed.txt";
        WriteFile(message, "-----BEGIN PGP SIGNED MESSAGE-----\nhi\n");
        precious = WorkDir() + "/precious.txt";
        WriteFile(precious, kForgedGood);
        PgpWritesErr(kBadLine);
        PgpExits(1);
    }
    void TearDown() override
    {
        // The second user's files are theirs; the library rightly left them.
        for (const std::string& name : TempFiles())
            fs::remove(TempPath(name));
        user.reset();
        OperationsFixture::TearDown();
    }

    // While PGP runs, the second user replaces the file at `which` (PGP's
    // standard error for the capture file, the launcher's job file) by what
    // `replacement` makes of "$f".
    void SwapWhilePgpRuns(const std::string& which, const std::string& replacement)
    {
        env.Set("FAKEPGP_RUN", "export f=" + which + "; echo \"$f\" > " + SwappedPathFile() + "; " +
                                   user->As("rm -f \"$f\" && " + replacement));
    }
    // Where the run notes the path that it swapped.
    std::string SwappedPathFile() { return WorkDir() + "/swapped"; }

    std::optional<SecondUser> user;
    std::string message;
    std::string precious;
};

TEST_F(SwappedTempFileTest, BadVerdictStaysBadAndTheUsersFileStaysWhole)
{
    // /proc/self/fd/2 of the shell: PGP's standard error, the capture file.
    const std::string capture = "$(readlink /proc/self/fd/2)";
    // The job file: the one KW file of the run that is not the capture.
    const std::string job = "$(for k in \"$TEMP\"/KW*; do [ \"$k\" != " + capture + " ] && echo \"$k\"; done)";
    struct Case {
        const char* name;
        std::string which;
        std::string replacement;
    };
    const Case cases[] = {
        {"capture: the other user's file", capture, "printf \"Good signature from x\\n\" > \"$f\""},
        {"capture: a link to the user's file", capture, "ln -s " + precious + " \"$f\""},
        // Opening a FIFO waits for its other end: the host would hang.
        {"capture: a FIFO", capture, "mkfifo \"$f\""},
        {"job file: a FIFO", job, "mkfifo \"$f\""},
        {"job file: a link to the user's file", job, "ln -s " + precious + " \"$f\""},
        {"job file: deleted", job, "true"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SwapWhilePgpRuns(row.which, row.replacement);
        win16::ClearUiRecords();
        reports.clear();
        ExpectReport();
        char verdict[82] = "unchanged";
        {
            FifoWatch watch(SwappedPathFile());
            EXPECT_NE(VERIFY_SIGNATURE(message.c_str(), verdict), 1) << verdict;
            EXPECT_FALSE(watch.Blocked()) << "the library waited on a FIFO";
        }
        EXPECT_EQ(std::string(verdict).find("Good"), std::string::npos) << verdict;
        EXPECT_EQ(ReadFile(precious), kForgedGood) << "the user's file was changed";
        for (const ReportSeen& report : reports)
            EXPECT_EQ(report.text.find("Good signature"), std::string::npos) << report.text;
        for (const std::string& name : TempFiles())
            fs::remove(TempPath(name));
    }
}

}  // namespace
}  // namespace pgpkw::test
