// The program's environment: the pass phrase from the library's pipe on
// PGPPASSFD's pipe or in PGPPASS, the default time zone, and PGP's message
// language.
#include "support/launcher_fixture.h"
#include "support/text.h"

#include <unistd.h>

namespace launchertest {
namespace {

class EnvironmentTest : public LauncherTest {
protected:
    EnvironmentTest() { WriteJob(DefaultJob()); }

    fakepgp::Record RunOnce(const std::vector<std::string>& arguments = {kJobName})
    {
        ProcessResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return OnlyRecord();
    }
};

struct PassPhraseCase {
    const char* what;
    std::optional<std::string> channel;    // on the pipe named by PGPKWPASSFD
    std::optional<std::string> inherited;  // PGPPASS of the launcher
    std::optional<std::string> expected;   // the pass phrase that the program gets
};

// The pass phrase of the library's pipe, in each way that PGP can take it.
class PassPhraseTest : public EnvironmentTest {
protected:
    // Hands `channel` over as the library does, with PGPKWPASSTO = `route`.
    fakepgp::Record RunWith(const std::optional<std::string>& channel, const std::optional<std::string>& inherited,
                            const char* route)
    {
        std::filesystem::remove(scratch / "record");
        WriteJob(DefaultJob());
        env.Unset("PGPPASS");
        env.Unset("PGPKWPASSFD");
        env.Unset("PGPKWPASSTO");
        options.fd3.reset();
        if (channel) {
            env.Set("PGPKWPASSFD", "3");
            options.fd3 = *channel;
        }
        if (inherited)
            env.Set("PGPPASS", *inherited);
        if (route)
            env.Set("PGPKWPASSTO", route);
        fakepgp::Record record = RunOnce();
        for (const char* variable : {"PGPKWPASSFD", "PGPKWPASSTO"})
            EXPECT_EQ(record.Env(variable), std::nullopt) << variable << " reached the program";
        return record;
    }
};

std::vector<PassPhraseCase> PassPhraseCases()
{
    std::string long130(130, 'p');
    long130[0] = 'a';
    long130[118] = 'z';
    return {
        {"plain", "\"secret\"", std::nullopt, "secret"},
        {"with blanks", "\"correct horse  battery\tstaple\"", std::nullopt, "correct horse  battery\tstaple"},
        {"130 characters keep 119", "\"" + long130 + "\"", std::nullopt, long130.substr(0, 119)},
        {"119 characters", "\"" + std::string(119, 'q') + "\"", std::nullopt, std::string(119, 'q')},
        {"120 characters", "\"" + std::string(120, 'q') + "\"", std::nullopt, std::string(119, 'q')},
        {"118 characters", "\"" + std::string(118, 'q') + "\"", std::nullopt, std::string(118, 'q')},
        // Split as a command line: quotes toggle and are dropped.
        {"holding double quotes", "\"he said \"hi\" there\"", std::nullopt, "he said hi there"},
        {"only the first argument", "\"first\" second", std::nullopt, "first"},
        {"unquoted", "two words", std::nullopt, "two"},
        {"empty pass phrase", "\"\"", std::nullopt, ""},
        {"backslash before the closing quote", "\"ends in \\\"", std::nullopt, "ends in \\"},
    };
}

TEST_F(PassPhraseTest, InPgppassWhenThatIsTheRoute)
{
    std::vector<PassPhraseCase> cases = PassPhraseCases();
    cases.push_back({"replaces the inherited one", "\"new\"", "old", "new"});
    cases.push_back({"empty replaces the inherited one", "\"\"", "old", ""});
    cases.push_back({"no channel", std::nullopt, "old", "old"});
    cases.push_back({"no channel, none inherited", std::nullopt, std::nullopt, std::nullopt});
    cases.push_back({"empty channel", "", "old", "old"});
    cases.push_back({"blank channel", "  ", std::nullopt, std::nullopt});
    for (const char* route : {"PGPPASS", static_cast<const char*>(nullptr), "unknown"}) {
        for (const PassPhraseCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", route " + (route ? route : "(not set)"));
            fakepgp::Record record = RunWith(c.channel, c.inherited, route);
            EXPECT_EQ(record.Env("PGPPASS"), c.expected);
            EXPECT_EQ(record.Env("PGPPASSFD"), std::nullopt);
            EXPECT_EQ(record.passFd, std::nullopt);
        }
    }
}

TEST_F(PassPhraseTest, OnThePgppassfdPipeWhenThatIsTheRoute)
{
    std::vector<PassPhraseCase> cases = PassPhraseCases();
    for (PassPhraseCase& c : cases)
        c.inherited = "stale";
    for (const PassPhraseCase& c : cases) {
        SCOPED_TRACE(c.what);
        fakepgp::Record record = RunWith(c.channel, c.inherited, "PGPPASSFD");
        EXPECT_EQ(record.passFd, c.expected);
        EXPECT_EQ(record.Env("PGPPASSFD"), "3");
        EXPECT_EQ(record.Env("PGPPASS"), std::nullopt) << "an inherited PGPPASS would compete with the pipe";
    }
    // Without a pass phrase nothing is handed over, and PGPPASS stays.
    fakepgp::Record record = RunWith(std::nullopt, "inherited", "PGPPASSFD");
    EXPECT_EQ(record.Env("PGPPASS"), "inherited");
    EXPECT_EQ(record.Env("PGPPASSFD"), std::nullopt);
    EXPECT_EQ(record.passFd, std::nullopt);
}

TEST_F(EnvironmentTest, ArgumentsAfterTheJobFileAreIgnored)
{
    fakepgp::Record record = RunOnce({kJobName, "\"on the command line\"", "more"});
    EXPECT_EQ(record.Env("PGPPASS"), std::nullopt);
}

TEST_F(PassPhraseTest, PassPhraseIsInNoProcesssEnvironmentOrCommandLineWhileTheProgramRuns)
{
    // Unique to this process, so that no test running beside it has it.
    std::string secret = "Secret Of Run " + std::to_string(::getpid());
    env.Set("FAKEPGP_SCAN_PROC_HEX", pgpkw::test::Hex(secret));
    fakepgp::Record record = RunWith("\"" + secret + "\"", std::nullopt, "PGPPASSFD");
    EXPECT_EQ(record.passFd, secret);
}

TEST_F(EnvironmentTest, ProcessScanFindsASecretOnACommandLineAndInAnEnvironment)
{
    // The scan above can fail: a program with the secret among its arguments
    // or in its environment is found.
    std::string secret = "Scan Check " + std::to_string(::getpid());
    ChildEnvironment scanning;
    scanning.Set("FAKEPGP_SCAN_PROC_HEX", pgpkw::test::Hex(secret));
    ProcessResult onCommandLine = Launch({FAKEPGP_PATH, secret}, scanning, DefaultOptions());
    EXPECT_EQ(onCommandLine.exitCode, 99);
    EXPECT_NE(onCommandLine.err.find("/cmdline"), std::string::npos);
    scanning.Set("PGPPASS", secret);
    ProcessResult inEnvironment = Launch({FAKEPGP_PATH}, scanning, DefaultOptions());
    EXPECT_EQ(inEnvironment.exitCode, 99);
    EXPECT_NE(inEnvironment.err.find("/environ"), std::string::npos);
}

// A missing TZ means the system's zone on this platform, so none is added
// (a default of PST8PDT made PGP's times wrong); a TZ that is set is kept.
TEST_F(EnvironmentTest, TimeZoneIsPassedOnAsItIs)
{
    struct Case {
        std::optional<std::string> launcher;
        std::optional<std::string> program;
    } cases[] = {{std::nullopt, std::nullopt}, {"UTC0", "UTC0"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launcher.value_or("(not set)"));
        std::filesystem::remove(scratch / "record");
        WriteJob(DefaultJob());
        env.Unset("TZ");
        if (c.launcher)
            env.Set("TZ", *c.launcher);
        EXPECT_EQ(RunOnce().Env("TZ"), c.program);
    }
}

TEST_F(EnvironmentTest, ProgramSpeaksEnglishWhateverTheUsersLanguage)
{
    struct Case {
        const char* what;
        std::optional<std::string> lcAll, lang, language;
    } cases[] = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt},
        {"LANG German", std::nullopt, "de_DE.UTF-8", std::nullopt},
        {"LC_ALL German", "de_DE.UTF-8", "de_DE.UTF-8", "de:fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(scratch / "record");
        WriteJob(DefaultJob());
        for (const char* name : {"LC_ALL", "LANG", "LANGUAGE", "LC_MESSAGES"})
            env.Unset(name);
        if (c.lcAll)
            env.Set("LC_ALL", *c.lcAll);
        if (c.lang)
            env.Set("LANG", *c.lang);
        if (c.language)
            env.Set("LANGUAGE", *c.language);
        fakepgp::Record record = RunOnce();
        EXPECT_EQ(record.Env("LC_MESSAGES"), "C");
        EXPECT_EQ(record.Env("LANGUAGE"), "en");
        EXPECT_EQ(record.Env("LC_ALL"), c.lcAll) << "the character set is the user's";
        EXPECT_EQ(record.Env("LANG"), c.lang);
    }
}

}  // namespace
}  // namespace launchertest
