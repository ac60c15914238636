// kwhost as a mail client's filter: "-" as IN is standard input (after the
// pass phrase's line when that comes on descriptor 0 too), "-" as OUT is
// standard output, which gets only a successful result. The stand-in files
// in TEMP are gone afterwards, also when kwhost is killed; fakepgp plays PGP.
#include "support/host_fixture.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace host {
namespace {

constexpr char kEncrypted[] = "-----BEGIN PGP MESSAGE-----\nxyz\n-----END PGP MESSAGE-----\n";

class Filter : public HostTest {
protected:
    std::string Temp() const { return Root() + "/temp"; }
    // Every name in TEMP, not only the library's.
    std::vector<std::string> TempEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Temp()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    void TearDown() override
    {
        EXPECT_TRUE(TempEntries().empty()) << "left in TEMP: " << ::testing::PrintToString(TempEntries());
        HostTest::TearDown();
    }
    std::vector<std::string> PgpArguments()
    {
        std::vector<fakepgp::Record> runs = PgpRuns();
        EXPECT_EQ(runs.size(), 1u);
        return runs.empty() ? std::vector<std::string>() : runs.front().arguments;
    }
};

// PGP reads the message from standard input and writes it back: the bytes
// went through the stand-in files unchanged, NUL and CR included.
TEST_F(Filter, EncryptFromStandardInputToStandardOutput)
{
    const std::string message("Hello,\r\nbinary \0 byte\nno line end", 31);
    ProcessResult run =
        Kwhost({"encrypt", "-", "-", "--to", "alice"}, {.environment = {"FAKEPGP_COPY_STDIN=1"}, .input = message});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, message);
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(PgpArguments(), (std::vector<std::string>{"+bat", "-fea", "alice"}));
}

// A relative TEMP names the folder below kwhost's current one: the stand-in
// files are handed to the library, and so to the launcher, which runs in the
// library's folder, by their full paths.
TEST_F(Filter, StandInFilesOfARelativeTempFolderAreFound)
{
    ProcessRequest request;
    request.argv = {PGPKW_BIN_DIR "/kwhost", "encrypt", "-", "-", "--to", "alice"};
    request.environment = Environment({"TEMP=temp", "FAKEPGP_COPY_STDIN=1"});
    request.currentDirectory = Root();
    request.input = "Hello.\n";
    ProcessResult run = RunProcess(request);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Hello.\n");
}

TEST_F(Filter, AFileAsInAndStandardOutputAsOut)
{
    std::string in = WriteWork("message.txt", "Hello.\n");
    ProcessResult run = Kwhost({"encrypt", in, "-", "--to", "alice"},
                               {.environment = {"FAKEPGP_STDOUT=-----BEGIN PGP MESSAGE-----\\n"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "-----BEGIN PGP MESSAGE-----\n");
}

TEST_F(Filter, StandardInputAsInAndAFileAsOut)
{
    ProcessResult run = Kwhost({"encrypt", "-", Work("out.asc"), "--to", "alice"},
                               {.environment = {"FAKEPGP_COPY_STDIN=1"}, .input = "Hello.\n"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(ReadFile(Work("out.asc")), "Hello.\n");
}

// A failed run writes nothing to standard output: a mail client that sends
// what it reads would send an empty or a half message.
TEST_F(Filter, AFailedEncryptionOrSignatureWritesNothing)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"encrypt", "-", "-", "--to", "alice"},
          std::vector<std::string>{"--passphrase-fd", "0", "sign", "-", "-"}}) {
        ProcessResult run = Kwhost(
            arguments, {.environment = {"FAKEPGP_STDOUT=half a block", "FAKEPGP_EXIT=1"}, .input = "pass\nHello.\n"});
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_TRUE(Contains(run.err, "failed!")) << run.err;
    }
}

// The pass phrase is the first line of standard input, the message the rest:
// PGP writes a line and then copies its input, which is the message alone.
TEST_F(Filter, DecryptTakesThePassphraseAndThenTheMessageFromStandardInput)
{
    const std::string message = std::string("Hi\n") + kEncrypted + "Bye\n";
    ProcessResult run = Kwhost(
        {"--passphrase-fd", "0", "decrypt", "-", "-"},
        {.environment = {"FAKEPGP_STDOUT=secret text\\n", "FAKEPGP_COPY_STDIN=1"}, .input = "pass phrase\n" + message});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // PGP reads the block alone, and writes it back behind its text.
    EXPECT_EQ(run.out, "Hi\nsecret text\n" + std::string(kEncrypted) + "Bye\n");
    std::vector<fakepgp::Record> runs = PgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].passFd, "pass phrase");
}

// DECRYPT_FILE gives back a copy of the message when PGP cannot decrypt it;
// on standard output that would read as the decrypted text. A mail client
// takes an empty result as the failure (and forgets the pass phrase).
TEST_F(Filter, ADecryptionThatGivesTheMessageBackWritesNothingAndExitsOne)
{
    struct FailCase {
        const char* name;
        std::string message;
        std::vector<std::string> pgp;
    };
    for (const FailCase& row : {
             FailCase{"wrong pass phrase", std::string("Hi\n") + kEncrypted, {"FAKEPGP_EXIT=1"}},
             FailCase{"no PGP block", "Just text.\n", {"FAKEPGP_EXIT=1", "FAKEPGP_COPY_STDIN=1"}},
             // The copy escapes this line, so it is no longer the message
             // byte for byte; the report still says that it is no result.
             FailCase{"an advisory-like line",
                      std::string("-----BEGIN PGPKW SIGNATURE ADVISORY-----\n") + kEncrypted,
                      {"FAKEPGP_EXIT=1"}},
         }) {
        ProcessResult run = Kwhost({"--passphrase-fd", "0", "decrypt", "-", "-"},
                                   {.environment = row.pgp, .input = "x\n" + row.message});
        EXPECT_EQ(run.exitCode, 1) << row.name << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << row.name << ": " << run.out;
        EXPECT_TRUE(Contains(run.err, "Decryption failed!")) << row.name << ": " << run.err;
    }
    // A file as OUT keeps the copy, so that no mail is lost; the exit
    // status is the failure all the same.
    std::string mail = WriteWork("mail.txt", std::string("Hi\n") + kEncrypted);
    ProcessResult file = Kwhost({"--passphrase-fd", "0", "decrypt", mail, Work("read.txt")},
                                {.environment = {"FAKEPGP_EXIT=1"}, .input = "x\n"});
    EXPECT_EQ(file.exitCode, 1) << file.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), ReadFile(mail));
}

TEST_F(Filter, VerifyReadsStandardInputAndPutsTheVerdictOnTheDescriptorAsked)
{
    // The shipped settings' verdict text.
    const std::string good = "Good signature from user \"Alice <alice@example.org>\".";
    ProcessResult toOut = Kwhost({"verify", "-"}, {.environment = {"FAKEPGP_STDERR=" + good + "\\n"},
                                                   .input = "-----BEGIN PGP SIGNED MESSAGE-----\n"});
    EXPECT_EQ(toOut.exitCode, 0) << toOut.err;
    EXPECT_EQ(toOut.out, good + "\n");
    EXPECT_TRUE(toOut.err.empty()) << toOut.err;

    ProcessResult toErr = Kwhost({"verify", "--verdict-fd", "2", "-"},
                                 {.environment = {"FAKEPGP_STDERR=" + good + "\\n"}, .input = "signed\n"});
    EXPECT_EQ(toErr.exitCode, 0) << toErr.err;
    EXPECT_TRUE(toErr.out.empty()) << toErr.out;
    EXPECT_EQ(toErr.err, good + "\n");
    // PGP read the message from the stand-in file.
    EXPECT_EQ(PgpRuns().size(), 2u);
}

TEST_F(Filter, UsageErrors)
{
    struct UsageCase {
        std::vector<std::string> arguments;
        const char* message;
    };
    for (const UsageCase& row : {
             UsageCase{{"destroy", "-"}, "destroy: FILE cannot be standard input"},
             UsageCase{{"verify", "--verdict-fd", "9", "in"}, "descriptor 9"},
             UsageCase{{"verify", "--verdict-fd", "x", "in"}, "'x' is not the number of a descriptor"},
         }) {
        ProcessResult run = Kwhost(row.arguments);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(Contains(run.err, row.message)) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_TRUE(PgpRuns().empty());
}

// Standard input is the pass phrase's line and then the message with
// --passphrase-fd 0. A command that takes no pass phrase would read that
// line as the message's first: encrypt sent the pass phrase to the
// recipients. It is a usage error instead.
TEST_F(Filter, APassphraseLineBeforeAMessageThatNeedsNoneIsRefused)
{
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"encrypt", "-", "-", "--to", "alice"}, std::vector<std::string>{"verify", "-"},
          std::vector<std::string>{"keys", "-", "--add"}}) {
        std::vector<std::string> arguments = {"--passphrase-fd", "0"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        ProcessResult run =
            Kwhost(arguments, {.environment = {"FAKEPGP_COPY_STDIN=1"}, .input = "secret pass\nHello.\n"});
        EXPECT_EQ(run.exitCode, 2) << command[0] << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, "kwhost: --passphrase-fd 0 with IN -: " + command[0] +
                                          " takes no pass phrase, and its line would be read as the message's first"))
            << run.err;
        EXPECT_FALSE(Contains(run.out, "secret pass")) << run.out;
    }
    EXPECT_TRUE(PgpRuns().empty());
}

// A result that cannot be written is a failure, said on standard error.
TEST_F(Filter, AStandardOutputThatCannotBeWrittenIsAFailure)
{
    ProcessRequest request;
    request.argv = {"/bin/sh", "-c", "exec \"$0\" encrypt - - --to alice >/dev/full", PGPKW_BIN_DIR "/kwhost"};
    request.environment = Environment({"FAKEPGP_COPY_STDIN=1"});
    request.input = "Hello.\n";
    ProcessResult run = RunProcess(request);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "kwhost: cannot write the result to standard output: No space left on device"))
        << run.err;
}

// A verdict line that cannot be written is a failed run: a script that reads
// it would find no verdict behind a status of success.
TEST_F(Filter, AVerdictLineThatCannotBeWrittenIsAFailure)
{
    std::string signedMail = WriteWork("signed.txt", "-----BEGIN PGP SIGNED MESSAGE-----\n");
    ProcessRequest request;
    request.argv = {"/bin/sh", "-c", "exec \"$0\" verify \"$1\" >/dev/full", PGPKW_BIN_DIR "/kwhost", signedMail};
    request.environment = Environment({"FAKEPGP_STDERR=Good signature from user \"Alice <alice@example.org>\".\\n"});
    ProcessResult run = RunProcess(request);
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_TRUE(
        Contains(run.err, "kwhost: verify: cannot write the verdict line to descriptor 1: No space left on device"))
        << run.err;
}

// A standard stream that is closed when kwhost starts: "-" on it is a usage
// error, and no file or pipe of the run takes its number, where a box or
// the result would go astray (the result into kwhost's own pipe, with exit
// status 0).
TEST_F(Filter, AClosedStandardStreamIsNeverUsed)
{
    std::string in = WriteWork("message.txt", "Hello.\n");
    struct ClosedCase {
        const char* redirections;
        std::vector<std::string> arguments;
        const char* message;
    };
    for (const ClosedCase& row : {
             ClosedCase{"<&-",
                        {"encrypt", "-", Work("out.asc"), "--to", "alice"},
                        "kwhost: standard input is closed, so - cannot be read"},
             ClosedCase{">&-",
                        {"encrypt", in, "-", "--to", "alice"},
                        "kwhost: standard output is closed, so - cannot be written"},
             ClosedCase{"<&- >&-",
                        {"encrypt", in, "-", "--to", "alice"},
                        "kwhost: standard output is closed, so - cannot be written"},
             ClosedCase{"<&-",
                        {"--passphrase-fd", "0", "sign", in, Work("out.asc")},
                        "kwhost: --passphrase-fd: descriptor 0 is not open"},
         }) {
        SCOPED_TRACE(row.redirections);
        ProcessRequest request;
        request.argv = {"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + row.redirections,
                        PGPKW_BIN_DIR "/kwhost"};
        request.argv.insert(request.argv.end(), row.arguments.begin(), row.arguments.end());
        request.environment = Environment({"FAKEPGP_COPY_STDIN=1"});
        ProcessResult run = RunProcess(request);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(Contains(run.err, row.message)) << run.err;
        EXPECT_FALSE(FileExists(Work("out.asc")));
    }
    EXPECT_TRUE(PgpRuns().empty());

    // With files as IN and OUT the closed streams do no harm, and a box
    // has nowhere to go but away.
    for (const char* pgp : {"FAKEPGP_COPY_STDIN=1", "FAKEPGP_EXIT=1"}) {
        SCOPED_TRACE(pgp);
        ProcessRequest request;
        request.argv = {"/bin/sh",
                        "-c",
                        "exec \"$0\" encrypt \"$1\" \"$2\" --to alice <&- >&- 2>&-",
                        PGPKW_BIN_DIR "/kwhost",
                        in,
                        Work("out.asc")};
        request.environment = Environment({pgp});
        ProcessResult run = RunProcess(request);
        bool fails = std::string(pgp) == "FAKEPGP_EXIT=1";
        EXPECT_EQ(run.exitCode, fails ? 1 : 0);
        EXPECT_EQ(FileExists(Work("out.asc")), !fails);
        if (!fails) {
            EXPECT_EQ(ReadFile(Work("out.asc")), "Hello.\n");
        }
    }
}

// The processes of this test's runs of a program: those whose environment
// names this test's TEMP.
std::vector<pid_t> OurProcesses(const std::string& program, const std::string& temp)
{
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] < '0' || name[0] > '9')
            continue;
        std::error_code error;
        std::string exe = std::filesystem::read_symlink(entry.path() / "exe", error).string();
        if (!error && exe == program && Contains(ReadFile(entry.path().string() + "/environ"), "TEMP=" + temp + '\0'))
            found.push_back(std::stoi(name));
    }
    return found;
}

// Killed while PGP runs, kwhost still takes its stand-in files away. (The
// library's own files of the run are another matter, cleared here.)
TEST_F(Filter, TheStandInFilesGoWhenKwhostIsKilled)
{
    auto standIns = [this] {
        std::vector<std::string> names = TempEntries();
        std::erase_if(names, [](const std::string& name) { return name.rfind("KW", 0) == 0; });
        return names;
    };
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::string started = Root() + "/pgp-started";
        std::remove(started.c_str());
        WriteFile(Root() + "/script", "FAKEPGP_RECORD=" + started + "\nFAKEPGP_SLEEP_MS=60000\n");
        ProcessRequest request;
        request.argv = {PGPKW_BIN_DIR "/kwhost", "encrypt", "-", "-", "--to", "alice"};
        request.environment = Environment({"FAKEPGP_SCRIPT=" + Root() + "/script"});
        request.input = "Hello.\n";
        std::vector<std::string> leftAfterKill;
        std::thread killer([&] {
            // fakepgp writes its record before it sleeps: PGP runs now.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!Contains(ReadFile(started), "\nend\n") && std::chrono::steady_clock::now() < deadline)
                usleep(10000);
            EXPECT_EQ(standIns().size(), 2u) << ::testing::PrintToString(TempEntries());
            for (pid_t kwhost : OurProcesses(PGPKW_BIN_DIR "/kwhost", Temp()))
                kill(kwhost, signal);
            // A process that has ended shows no program any more.
            while (!OurProcesses(PGPKW_BIN_DIR "/kwhost", Temp()).empty() &&
                   std::chrono::steady_clock::now() < deadline)
                usleep(10000);
            leftAfterKill = standIns();
            // The launcher and PGP outlive kwhost, and hold its standard
            // error open: PGP ends here.
            for (pid_t pgp : OurProcesses(FAKEPGP_PATH, Temp()))
                kill(pgp, SIGKILL);
        });
        ProcessResult run = RunProcess(request);
        killer.join();
        EXPECT_EQ(run.signal, signal) << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(leftAfterKill.empty())
            << "kwhost's stand-in files left: " << ::testing::PrintToString(leftAfterKill);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!OurProcesses(PGPKW_BIN_DIR "/pgpkwdos", Temp()).empty() && std::chrono::steady_clock::now() < deadline)
            usleep(10000);
        for (const std::string& name : TempEntries())
            std::remove((Temp() + "/" + name).c_str());
    }
}

}  // namespace
}  // namespace host
