// Running kwhost for the end-to-end tests, and what every test checks after.
#include "end_to_end_fixture.h"

#include "support/files.h"
#include "support/proc.h"
#include "support/process.h"
#include "support/text.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

// Whether the process descends from this test program. Only those count: any
// other program on the machine may show the same throwaway pass phrase (a
// terminal test typing it through tmux), which says nothing about kwhost.
bool DescendsFromThisProgram(pid_t pid)
{
    const pid_t self = getpid();
    while (pid > 1) {
        const std::optional<pgpkw::test::ProcessStatus> status = pgpkw::test::ReadProcessStatus(pid);
        if (!status)
            return false;
        pid = status->parent;
        if (pid == self)
            return true;
    }
    return false;
}

// Looks through the command lines of this program's processes, again and
// again while kwhost runs, for the pass phrase: this sees the short-lived gpg
// processes below pgp that pgp-watch, which scans once as PGP starts, may miss.
class CommandLineWatch {
public:
    // `ours` is an environment entry that only this run's processes have.
    CommandLineWatch(std::string secret, std::string ours, std::vector<std::string>& leaks)
        : m_secret(std::move(secret)), m_ours(std::move(ours)), m_leaks(leaks), m_thread([this] { Run(); })
    {
    }
    ~CommandLineWatch()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void Run()
    {
        while (!m_stop) {
            ScanOnce();
            usleep(1000);
        }
    }
    void ScanOnce()
    {
        for (pid_t pid : pgpkw::test::ListedProcesses()) {
            const std::string folder = "/proc/" + std::to_string(pid);
            // GnuPG's agent, which a run starts, keeps the environment that
            // it inherited for as long as it lives. Other test runs on the
            // machine may use the same pass phrase; their environments are
            // not this run's.
            std::string cmdline = ReadFile(folder + "/cmdline");
            std::string environ = ReadFile(folder + "/environ");
            const bool ours = ('\0' + environ).find('\0' + m_ours + '\0') != std::string::npos;
            if (!ours)
                environ.clear();
            if (!ours && !DescendsFromThisProgram(pid))
                cmdline.clear();
            for (const std::string* seen : {&cmdline, &environ}) {
                if (seen->find(m_secret) == std::string::npos)
                    continue;
                std::string program = cmdline.substr(0, cmdline.find('\0'));
                std::lock_guard lock(m_mutex);
                m_leaks.push_back("pid " + std::to_string(pid) + " " + program +
                                  (seen == &cmdline ? " command line" : " environment"));
            }
        }
    }

    std::string m_secret;
    std::string m_ours;
    std::vector<std::string>& m_leaks;
    std::mutex m_mutex;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

void EndToEndTest::SetUp()
{
    KwhostTest::SetUp();
    Ring();  // made before the first test's first run
}

void EndToEndTest::TearDown()
{
    std::string log = ReadFile(ScanLog());
    EXPECT_FALSE(Contains(log, "hit ")) << "the pass phrase was on a command line (seen by pgp-watch):\n" << log;
    EXPECT_TRUE(m_leaks.empty()) << "the pass phrase was on a command line or in an environment: "
                                 << ::testing::PrintToString(m_leaks);
    KwhostTest::TearDown();
}

ProcessResult EndToEndTest::Kwhost(const std::vector<std::string>& arguments, const KwhostOptions& options)
{
    ProcessRequest request;
    std::string folder = LibraryFolder();
    if (!options.extraSettings.empty()) {
        folder = Root() + "/library";
        if (!std::filesystem::exists(folder)) {
            std::filesystem::create_directory(folder);
            CopyLibraryFolder(folder, ReadFile(Pgp().settings) + "\n" + options.extraSettings);
        } else {
            WriteFile(folder + "/PGPKW.INI", ReadFile(Pgp().settings) + "\n" + options.extraSettings);
        }
    }
    request.argv = {folder + "/kwhost"};
    if (options.passphrase) {
        request.argv.insert(request.argv.end(), {"--passphrase-fd", "3"});
        request.fd3 = *options.passphrase + "\n";
    }
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> entries = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "GNUPGHOME=" + Ring().Home(),
        "PGPPATH=" + Ring().WatchingPgp(),
        "KWTEST_SCAN_LOG=" + ScanLog(),
        "KWTEST_ROOT_PID=" + std::to_string(getpid()),
    };
    entries.insert(entries.end(), options.environment.begin(), options.environment.end());
    request.environment = KwhostEnvironment(entries);

    std::optional<CommandLineWatch> watch;
    if (options.passphrase && !options.passphrase->empty())
        watch.emplace(*options.passphrase, "KWTEST_SCAN_LOG=" + ScanLog(), m_leaks);
    return RunProcess(request);
}

ProcessResult EndToEndTest::KwhostWithPassphrase(const std::vector<std::string>& arguments,
                                                 const std::string& passphrase)
{
    return Kwhost(arguments, {passphrase, {}});
}

int EndToEndTest::PassphraseScans() const
{
    std::istringstream log(ReadFile(ScanLog()));
    int scans = 0;
    for (std::string line; std::getline(log, line);)
        scans += line == "scanned";
    return scans;
}

std::string Advisory(const std::string& verdictLine)
{
    return "-----BEGIN PGPKW SIGNATURE ADVISORY-----\r\n" + verdictLine +
           "\r\n-----END PGPKW SIGNATURE ADVISORY-----\r\n";
}

void ExpectVerdict(const ProcessResult& run, int exitCode, const std::string& line, const std::string& reportLine)
{
    EXPECT_EQ(run.exitCode, exitCode) << "standard error:\n" << run.err;
    EXPECT_EQ(run.out, line.empty() ? std::string() : line + "\n");
    EXPECT_EQ(Contains(run.err, "Verify Signature failed!"), !reportLine.empty()) << run.err;
    if (!reportLine.empty()) {
        EXPECT_TRUE(Contains(run.err, "  " + reportLine + "\n")) << run.err;
    }
}

}  // namespace e2e
