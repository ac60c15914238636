// The job runner with the real launcher and the stand-in PGP: statuses, the
// launcher's start failures, an unwritable job file, and the pass phrase.
#include "fakepgp/fakepgp_record.h"
#include "files/stream.h"
#include "files/tempfile.h"
#include "exports/context.h"
#include "job/jobrunner.h"
#include "library/support/library_fixture.h"
#include "files/scopedtemp.h"
#include "win16/testctl.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>  // environ
#include <vector>

namespace fs = std::filesystem;

namespace pgpkw {
namespace {

constexpr char kCannotCreate[] = "Unable to create temporary file!";
constexpr char kQuoteWarning[] = "Pass phrase may not contain a doublequote (\") character!";
constexpr char kTooLong[] = "Your pass phrase is too long!";

class JobRunnerTest : public test::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        for (const char* name :
             {"FAKEPGP_SCRIPT", "FAKEPGP_EXIT", "FAKEPGP_SIGNAL", "FAKEPGP_SLEEP_MS", "FAKEPGP_STDOUT",
              "FAKEPGP_STDERR", "FAKEPGP_SCAN_CMDLINES", "FAKEPGP_SCAN_PROC_HEX", "PGPPASS", "PGPKWPASSFD"})
            env.Unset(name);
        recordPath = TempPath("record");
        env.Set("FAKEPGP_RECORD", recordPath);
    }

    // The list holds the options, the input, the output, the extra arguments and the pass phrase,
    // in that order; the capture file is a separate argument. "nul" takes the place of the three
    // file names, so a run needs no real files.
    std::int16_t Run(const char* passphrase = "", const char* extra = "")
    {
        return test::StatusCode(RunJob(CurrentJobSite(), {"+bat -f", "nul", "nul", extra, passphrase}, "nul"));
    }

    std::vector<fakepgp::Record> Records() const { return fakepgp::ReadRecords(recordPath); }

    // The one run's record.
    fakepgp::Record OnlyRecord() const
    {
        // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
        // The test therefore goes on after a wrong count, and the empty record keeps front() from
        // being called on an empty vector.
        std::vector<fakepgp::Record> records = Records();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? fakepgp::Record{} : records.front();
    }

    // Runs add their records to this file, one after another. A test that loops over runs and
    // wants OnlyRecord has to delete it before each run.
    std::string recordPath;
};

TEST_F(JobRunnerTest, StatusOfPgpComesBack)
{
    struct Case {
        const char* variable;
        const char* value;
        std::int16_t status;
    };
    // Exit codes take up 0 to 255, so a death by signal is reported above that range: signal 2
    // gives 256 and signal 15 gives 512. The row with 255 guards the upper edge against being read
    // as a negative number.
    const Case cases[] = {
        {"FAKEPGP_EXIT", "0", 0},     {"FAKEPGP_EXIT", "1", 1},     {"FAKEPGP_EXIT", "2", 2},
        {"FAKEPGP_EXIT", "255", 255}, {"FAKEPGP_SIGNAL", "2", 256}, {"FAKEPGP_SIGNAL", "15", 512},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        local.Set(row.variable, row.value);
        EXPECT_EQ(Run(), row.status) << row.variable << "=" << row.value;
        EXPECT_TRUE(TempFiles().empty()) << "job file left after " << row.variable << "=" << row.value;
    }
    // Six rows must leave six records, so PGP did start in the runs that a signal ended, and their
    // statuses are not launcher failures.
    EXPECT_EQ(Records().size(), std::size(cases));
    test::ExpectBoxes({});
}

TEST_F(JobRunnerTest, PgpRunsInTheLibraryDirectoryWithTheJobsCommand)
{
    // The extra arguments are expected behind the options and split at blanks like them, and the
    // "nul" names must not turn up among PGP's arguments.
    ASSERT_EQ(Run("", "-u someone"), 0);
    fakepgp::Record record = OnlyRecord();
    EXPECT_EQ(record.argumentZero, "PGP");
    EXPECT_EQ(record.arguments, (std::vector<std::string>{"+bat", "-f", "-u", "someone"}));
    // Both sides are resolved first, since a symbolic link in either path would make equal
    // directories differ as text.
    EXPECT_EQ(fs::canonical(record.currentDirectory), fs::canonical(PGPKW_BIN_DIR));
}

TEST_F(JobRunnerTest, PgpThatCannotStartGivesMinusOne)
{
    const std::string notExecutable = WorkDir() + "/pgp-without-x";
    // With no execute bit at all even root is refused, so this row holds whoever runs the tests.
    test::WriteFile(notExecutable, "#!/bin/sh\n", 0644);
    // The options add 7 characters to these 120, which makes 127 before any blank between them is
    // counted.
    const std::string tooLong(120, 'a');  // with "+bat -f" beyond PGP's 124 characters
    struct Case {
        const char* name;
        std::string pgp;
        std::string extra;
        std::int16_t status;
    };
    const Case cases[] = {
        {"not executable", notExecutable, "", -1},
        {"argument too long", FAKEPGP_PATH, tooLong, -1},
        // The launcher itself stops, and leaves no status.
        {"missing", WorkDir() + "/no-such-pgp", "", -1},
    };
    // -1 lies outside PGP's own exit codes, so a caller can tell "did not run" from any code that
    // PGP returns.
    for (const Case& row : cases) {
        std::strcpy(g_state.pgpPath, row.pgp.c_str());
        EXPECT_EQ(Run("", row.extra.c_str()), row.status) << row.name;
        EXPECT_TRUE(TempFiles().empty()) << row.name;
    }
    EXPECT_TRUE(Records().empty());
    test::ExpectBoxes({});
}

TEST_F(JobRunnerTest, LauncherThatFailsOrDiesGivesMinusOneAndItsMessageInTheCapture)
{
    struct Case {
        const char* name;
        std::string pgp;
        const char* killParent;  // the signal that the stand-in sends the launcher
        std::string message;     // what the capture file holds afterwards
    };
    const std::string missing = WorkDir() + "/no-such-pgp";
    // Only the launcher that stops by itself gets to write a message, and it must arrive whole,
    // bell character included. A launcher ended by a signal writes nothing, so its capture file
    // stays empty and -1 is the sole sign of failure.
    const Case cases[] = {
        {"PGP missing", missing, nullptr, missing + ": No such file or directory\n\a"},
        {"launcher killed", FAKEPGP_PATH, "9", ""},
        {"launcher ended by SIGTERM", FAKEPGP_PATH, "15", ""},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        if (row.killParent != nullptr)
            local.Set("FAKEPGP_KILL_PARENT", row.killParent);
        std::strcpy(g_state.pgpPath, row.pgp.c_str());
        {
            // The capture file lives in the temp directory too. The inner block ends its life
            // before TempFiles is checked, which would otherwise count it as left behind.
            ScopedTempFile capture(g_state.tempDirectory, g_state.hostWindow);
            EXPECT_EQ(test::StatusCode(RunJob(CurrentJobSite(), {"+bat -f", "nul", "nul"}, capture.Path())), -1)
                << row.name;
            EXPECT_EQ(test::ReadFile(capture.Path()), row.message) << row.name;
        }
        EXPECT_TRUE(TempFiles().empty()) << row.name;
    }
    test::ExpectBoxes({});
}

TEST_F(JobRunnerTest, LauncherThatCannotStart)
{
    test::WriteFile(WorkDir() + "/not-executable", "#!/bin/sh\n", 0644);
    struct Case {
        std::string launcher;
        std::int16_t status;
    };
    // -1 means that the launcher was not found, -3 that it was found but could not be run.
    const Case cases[] = {
        {"no-such-launcher", -1},               // not in the library directory, not on PATH
        {WorkDir() + "/missing/pgpkwdos", -1},  // its path is missing
        {WorkDir() + "/not-executable", -3},    // the shell refuses it
    };
    for (const Case& row : cases) {
        std::strcpy(g_state.settings.pgpKwDos, row.launcher.c_str());
        // A pass phrase is given here so that the failed start is also tried with something to
        // hand over, not just with a job file to clean up.
        EXPECT_EQ(Run("secret"), row.status) << row.launcher;
        EXPECT_TRUE(TempFiles().empty()) << "job file left for " << row.launcher;
    }
    EXPECT_TRUE(Records().empty());
    test::ExpectBoxes({});
}

TEST_F(JobRunnerTest, UnusableTempDirectoryGivesTheBoxesInOrder)
{
    // Works for root as well: a path under a plain file is no directory for anyone.
    const std::string file = TempPath("plain-file");
    test::WriteFile(file, "");
    const std::string removed = TempPath("removed-dir");
    struct Case {
        std::string directory;
        std::string error;
    };
    const Case cases[] = {{file, "Not a directory"}, {removed, "No such file or directory"}};
    // The job file's name is "KW" and the task id padded to six digits, so fixing the id at 615
    // makes the name in the expected boxes known: KW000615.
    win16::test::SetCurrentTaskId(615);
    for (const Case& row : cases) {
        win16::ClearUiRecords();
        std::strcpy(g_state.tempDirectory, row.directory.c_str());
        const std::string job = row.directory + "/KW000615";
        EXPECT_EQ(Run(), -3) << row.directory;
        // A failure to make the name does not stop the runner at once: opening is still tried and
        // reports the same path and error again, and then comes the general message. The order is
        // part of what is checked.
        test::ExpectBoxes({
            {HostWindow(), job + ": " + row.error + "\n", "PGP Interface", 0x30},  // MakeTempFile
            {HostWindow(), job + ": " + row.error + "\n", "PGP Interface", 0x30},  // OpenStream
            {HostWindow(), kCannotCreate, "PGP Interface", 0x10},
        });
    }
    EXPECT_TRUE(Records().empty());
}

TEST_F(JobRunnerTest, AllJobNamesTakenTouchesNoneOfThem)
{
    win16::test::SetCurrentTaskId(615);
    const std::string letters = "0abcdefghijklmnopqrstuvwxyz";
    // The first of the six digits is what varies when a name is taken: KW000615, then KWa00615 and
    // so on up to KWz00615, 27 names in all.
    auto name = [](char first) { return std::string("KW") + first + "00615"; };
    for (char first : letters)
        test::WriteFile(TempPath(name(first)), "another's " + std::string(1, first));
    EXPECT_EQ(Run(), -3);
    // Only the last name tried is reported. The second box has no path in front of its error,
    // because no name was left to open.
    test::ExpectBoxes({
        {HostWindow(), TempPath(name('z')) + ": File exists\n", "PGP Interface", 0x30},
        {HostWindow(), "No such file or directory\n", "PGP Interface", 0x30},
        {HostWindow(), kCannotCreate, "PGP Interface", 0x10},
    });
    // Contents are compared, not just existence, to show that no file was truncated or written on
    // the way. The files are not the library's, so the test removes them itself.
    for (char first : letters) {
        EXPECT_EQ(test::ReadFile(TempPath(name(first))), "another's " + std::string(1, first));
        fs::remove(TempPath(name(first)));
    }
}

TEST_F(JobRunnerTest, WriteErrorGivesCannotCreateAndRemovesTheJobFile)
{
    // A file size limit makes the first write fail, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered, as an unprivileged process may raise that again afterwards.
    // The job file cannot fit in 16 bytes: its lines after PGP's path alone take 26.
    struct rlimit tiny = saved;
    tiny.rlim_cur = 16;
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error, which is
    // the case wanted here.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The status is kept and checked only after the limit is restored, since the limit holds for
    // the whole process and would also hit a test report written to a file.
    std::int16_t status = Run();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(status, -3);
    // The file could be made and opened, so the two boxes with a path do not appear, unlike with
    // an unusable directory.
    test::ExpectBoxes({{HostWindow(), kCannotCreate, "PGP Interface", 0x10}});
    EXPECT_TRUE(Records().empty());
}

// The host's environment entries, as text.
std::vector<std::string> EnvironmentText()
{
    // The entries are copied as strings because the pointers in environ may not outlive a later
    // change. Comparing two such lists shows an entry added, removed, altered or moved.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

TEST_F(JobRunnerTest, PassPhraseReachesPgpOnTheRouteOfTheSetting)
{
    // The parameters are the job name of 8 characters, a blank, and the pass phrase between two
    // quotes, so 11 characters come on top: 115 gives 126 and 116 gives 127.
    const std::string longest115(115, 'p');  // parameters of 126 characters
    const std::string long116(116, 'q');     // 127 characters: too long for DOS
    const std::string quoteAndLong = std::string(120, 'r') + "\"";
    struct Case {
        const char* name;
        std::string passphrase;
        std::string pgpGets;
        std::vector<std::string> boxes;
    };
    // Both boxes are warnings and the run goes on. At 116 characters the phrase still arrives
    // whole. A quote inside is simply dropped, but the row with the quote at the end expects 119
    // of its 120 letters, so one letter goes with it.
    const Case cases[] = {
        {"blanks", "my secret  phrase", "my secret  phrase", {}},
        {"a double quote", "ab\"cd", "abcd", {kQuoteWarning}},
        {"115 characters", longest115, longest115, {}},
        {"116 characters", long116, long116, {kTooLong}},
        {"both warnings, in order", quoteAndLong, std::string(119, 'r'), {kQuoteWarning, kTooLong}},
    };
    // The setting is compared without regard to case, and a value that is not known works like
    // PGPPASS; the second and fourth routes cover this.
    for (const char* route : {"PGPPASSFD", "pgppassfd", "PGPPASS", "anything else"}) {
        std::strcpy(g_state.settings.passPhraseTo, route);
        const bool onPipe = ::strcasecmp(route, "PGPPASSFD") == 0;
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(row.name) + ", " + route);
            win16::ClearUiRecords();
            // Without this the record of the previous row would still be there and OnlyRecord
            // would see two.
            fs::remove(recordPath);
            // On the pipe route no process's environment or command line
            // holds it, while PGP runs; PGPPASS is in PGP's environment.
            test::ScopedEnvironment local;
            if (onPipe)
                local.Set("FAKEPGP_SCAN_PROC_HEX", test::Hex(row.pgpGets));
            else
                local.Set("FAKEPGP_SCAN_CMDLINES", row.pgpGets);
            // Taken after the scan variable is set, so that only changes made by the run can show
            // up in the comparison.
            const std::vector<std::string> before = EnvironmentText();
            EXPECT_EQ(Run(row.passphrase.c_str()), 0) << "99 means it was found in /proc";
            EXPECT_EQ(EnvironmentText(), before) << "the host's environment changed";
            fakepgp::Record record = OnlyRecord();
            EXPECT_EQ(onPipe ? record.passFd : record.Env("PGPPASS"), row.pgpGets);
            // The phrase must travel on one route only: the one not chosen has to be absent, not
            // merely empty.
            EXPECT_EQ(onPipe ? record.Env("PGPPASS") : record.passFd, std::nullopt);
            for (const auto& [name, value] : record.environment) {
                // PGPPASS is left out because it holds the phrase by design on that route, and the
                // scan variable because this test put the phrase there.
                if (name != "PGPPASS" && name != "FAKEPGP_SCAN_CMDLINES") {
                    EXPECT_EQ(value.find(row.pgpGets), std::string::npos) << name;
                }
            }
            for (const std::string& argument : record.arguments)
                EXPECT_EQ(argument.find(row.pgpGets), std::string::npos);
            std::vector<win16::BoxRecord> boxes;
            for (const std::string& text : row.boxes)
                boxes.push_back({HostWindow(), text, "PGP Interface", 0x30});
            test::ExpectBoxes(boxes);
        }
    }
}

TEST_F(JobRunnerTest, NoPassPhraseLeavesPgpPassAsInheritedAndHandsNothingOver)
{
    env.Set("PGPPASS", "inherited");
    // A descriptor number left over from the host must not be taken for a hand-over: without a
    // phrase nothing may be read from descriptor 0.
    env.Set("PGPKWPASSFD", "0");
    for (const char* route : {"PGPPASSFD", "PGPPASS"}) {
        fs::remove(recordPath);
        std::strcpy(g_state.settings.passPhraseTo, route);
        EXPECT_EQ(Run(""), 0);
        fakepgp::Record record = OnlyRecord();
        EXPECT_EQ(record.Env("PGPPASS"), "inherited") << route;
        EXPECT_EQ(record.passFd, std::nullopt) << route;
    }
    test::ExpectBoxes({});
}

// Core files that a run left in `directory`: core_pattern "core" (with or
// without the pid) writes them into the crashing process's directory.
std::vector<std::string> CoreFiles(const std::string& directory)
{
    std::vector<std::string> cores;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().rfind("core", 0) == 0)
            cores.push_back(entry.path().string());
    return cores;
}

TEST_F(JobRunnerTest, LauncherKilledWhileHoldingThePassPhraseLeavesNoCore)
{
    // A pattern that starts with "core" is a relative name, so the file lands in the crashing
    // process's directory. A pipe or an absolute path would send it where CoreFiles does not look,
    // and the test would pass without proving anything.
    const std::optional<std::string> pattern = test::ReadFile("/proc/sys/kernel/core_pattern");
    if (!pattern || pattern->rfind("core", 0) != 0)
        GTEST_SKIP() << "core files do not go into the process's folder here: core_pattern " << pattern.value_or("?");
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
    struct rlimit unlimited = saved;
    // The soft limit can go no higher than the hard one. If that is 0, no core can be made, which
    // the control run below finds out.
    unlimited.rlim_cur = unlimited.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &unlimited), 0);

    // The launcher runs in the library directory, and its core would go there.
    std::strcpy(g_state.settings.pgpKwDos, PGPKW_BIN_DIR "/pgpkwdos");
    const std::string secret = "Core Secret " + std::to_string(::getpid());
    // Each run gets a directory of its own, so a core found there belongs to that run. The
    // variable decides who receives signal 11, whose default action dumps core: PGP itself or the
    // launcher above it.
    auto runIn = [&](const std::string& directory, const char* variable) {
        fs::create_directories(directory);
        std::strcpy(g_state.libraryDirectory, directory.c_str());
        test::ScopedEnvironment local;
        local.Set(variable, "11");
        return Run(secret.c_str());
    };
    // That a core can be made here at all: PGP itself crashing leaves one.
    const std::string control = WorkDir() + "/control";
    // The status does not matter here, only whether a core appears. Without this control, an empty
    // directory after the launcher's death could just mean that cores are turned off.
    runIn(control, "FAKEPGP_SIGNAL");
    const bool coresMade = !CoreFiles(control).empty();
    for (const char* route : {"PGPPASSFD", "PGPPASS"}) {
        // Leaves the loop instead of skipping at once, because GTEST_SKIP returns from the test
        // and the core limit has to be restored first.
        if (!coresMade)
            break;
        std::strcpy(g_state.settings.passPhraseTo, route);
        const std::string directory = WorkDir() + "/" + route;
        EXPECT_EQ(runIn(directory, "FAKEPGP_KILL_PARENT"), -1) << route;
        EXPECT_EQ(CoreFiles(directory), std::vector<std::string>{}) << route;
    }
    ::setrlimit(RLIMIT_CORE, &saved);
    if (!coresMade)
        GTEST_SKIP() << "no core file could be produced here (a sanitizer build turns them off)";
}

// A stand-in launcher: shows what the runner hands over and leaves the
// status text that the test asks for, or the status 0 and then deletes the
// job file, as the real launcher does.
class StandInLauncherTest : public JobRunnerTest {
protected:
    void SetUp() override
    {
        JobRunnerTest::SetUp();
        const std::string script = WorkDir() + "/launcher.sh";
        // The job file is copied before anything overwrites it. STATUS_FILE is looked at first,
        // then KEEP_JOB, then DELETE_ONLY; with none set, the script writes 0 and deletes. The
        // redirection rewrites the existing file in place, so the status can still be read after
        // rm through a descriptor that was opened before.
        test::WriteFile(script,
                        "#!/bin/sh\n"
                        "out=\"$TEMP/work\"\n"
                        "cp \"$TEMP/$1\" \"$out/job-as-written\"\n"
                        "printf '%s\\n' \"$#\" \"$@\" > \"$out/arguments\"\n"
                        "if [ -n \"$PGPKWPASSFD\" ]; then cat \"/dev/fd/$PGPKWPASSFD\" > \"$out/channel\";\n"
                        "else printf '(none)' > \"$out/channel\"; fi\n"
                        "env > \"$out/environment\"\n"
                        "if [ -n \"$STATUS_FILE\" ]; then cat \"$STATUS_FILE\" > \"$TEMP/$1\"; exit 0; fi\n"
                        "if [ -n \"$KEEP_JOB\" ]; then exit 0; fi\n"
                        "if [ -z \"$DELETE_ONLY\" ]; then printf 0 > \"$TEMP/$1\"; fi\n"
                        "rm \"$TEMP/$1\"\n",
                        0755);
        std::strcpy(g_state.settings.pgpKwDos, script.c_str());
    }
    // Reads what the script noted: its "$TEMP/work" is the fixture's work directory.
    std::string Out(const char* name) { return test::ReadFile(WorkDir() + "/" + name); }
};

TEST_F(StandInLauncherTest, StatusTextLeftInTheJobFile)
{
    struct Case {
        std::string text;
        std::int16_t status;
    };
    // The number is read past leading blanks up to the first character that does not fit, and cut
    // to 16 bits: 70000 - 65536 = 4464. At most seven characters count, so 12345678 becomes
    // 1234567, which leaves 54919 and, as a signed value, -10617. Text without a number gives -1,
    // the same as a written "-1".
    const Case cases[] = {
        {"1023", 1023},
        {"2", 2},
        {"-1", -1},
        {"300", 300},
        {" \t42x", 42},
        {"70000", 4464},
        {"12345678", -10617},  // 1234567 as 16 bits
        // No status text: the launcher failed after the wipe, or before it.
        {std::string(7, '\0'), -1},
        {"", -1},
        {"/usr/bin/pgp\r\n+bat -f\r\n", -1},
        {"-", -1},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        const std::string statusFile = WorkDir() + "/status";
        test::WriteFile(statusFile, row.text);
        local.Set("STATUS_FILE", statusFile);
        EXPECT_EQ(Run(), row.status) << "status text \"" << row.text << "\"";
        EXPECT_TRUE(TempFiles().empty());
    }
    // Deleted, as after a run that returned 0.
    EXPECT_EQ(Run(), 0);
    // Left as written (a launcher that stopped early): no status.
    {
        // The block ends KEEP_JOB before the last case; the script checks it ahead of DELETE_ONLY
        // and would otherwise never get to the deletion.
        test::ScopedEnvironment local;
        local.Set("KEEP_JOB", "1");
        EXPECT_EQ(Run(), -1);
    }
    // Deleted without a status, as another user of the temp folder could:
    // the file that the library made still holds its six lines.
    test::ScopedEnvironment local;
    local.Set("DELETE_ONLY", "1");
    // A missing file alone must not count as success: 0 is believed only if it was written before
    // the deletion.
    EXPECT_EQ(Run(), -1);
}

TEST_F(StandInLauncherTest, SixCrLfLinesAndOnlyTheJobNameOnTheCommandLine)
{
    win16::test::SetCurrentTaskId(615);
    ASSERT_EQ(
        test::StatusCode(RunJob(CurrentJobSite(),
                                {"+bat -feas", "in.txt", "out.asc", "\"First Last\" 0x1234", "pass word"}, "capture")),
        0);
    // The capture file's name comes last, and the last line ends in CR LF as well. The pass
    // phrase, although passed in the same list as the other entries, must not be in the file.
    EXPECT_EQ(Out("job-as-written"), std::string(FAKEPGP_PATH) +
                                         "\r\n+bat -feas\r\nin.txt\r\nout.asc\r\n\"First Last\" 0x1234\r\ncapture\r\n");
    // The first line is the number of arguments, so a second argument would be noticed even if it
    // were empty.
    EXPECT_EQ(Out("arguments"), "1\nKW000615\n");
    // The phrase arrives with its quotes, just as it would stand in the parameters. It comes
    // through the descriptor although the route is PGPPASS here: that setting, passed on as
    // PGPKWPASSTO, concerns the way from the launcher to PGP.
    EXPECT_EQ(Out("channel"), "\"pass word\"");
    const std::string environment = Out("environment");
    EXPECT_EQ(environment.find("pass word"), std::string::npos) << "the pass phrase in the launcher's environment";
    EXPECT_NE(environment.find("\nTEMP=" + TempDir() + "\n"), std::string::npos);
    EXPECT_NE(environment.find("\nPGPKWPASSTO=PGPPASS\n"), std::string::npos);

    // With an empty phrase there must be no descriptor at all, rather than one that yields an
    // empty pair of quotes.
    ASSERT_EQ(Run(""), 0);
    EXPECT_EQ(Out("arguments"), "1\nKW000615\n");
    EXPECT_EQ(Out("channel"), "(none)");
}

TEST_F(StandInLauncherTest, OverlongPassPhraseIsCutToTheParameterBuffer)
{
    // 8 + 2 + 245 characters would need 256 bytes and the terminator.
    const std::string passphrase(300, 's');
    win16::test::SetCurrentTaskId(615);
    EXPECT_EQ(Run(passphrase.c_str()), 0);
    // What fits is 244: 8 for the name, a blank, two quotes and 244 letters make 255, and the
    // terminator fills the 256 bytes. The closing quote survives the cut, and the run still counts
    // as successful, with only the warning to show for it.
    EXPECT_EQ(Out("channel"), "\"" + std::string(244, 's') + "\"");
    test::ExpectBoxes({{HostWindow(), kTooLong, "PGP Interface", 0x30}});
}

}  // namespace
}  // namespace pgpkw
