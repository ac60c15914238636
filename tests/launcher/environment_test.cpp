// The program's environment: the pass phrase from PGPKWPASS in PGPPASS, the
// default time zone, and PGP's message language.
#include "support/launcher_fixture.h"

#include <unistd.h>

namespace launchertest {
namespace {

class EnvironmentTest : public LauncherTest {
protected:
    EnvironmentTest() { WriteJob(DefaultJob()); }

    fakepgp::Record RunOnce(const std::vector<std::string>& arguments = {kJobName})
    {
        LaunchResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        return OnlyRecord();
    }
};

struct PassPhraseCase {
    const char* what;
    std::optional<std::string> channel;    // PGPKWPASS
    std::optional<std::string> inherited;  // PGPPASS of the launcher
    std::optional<std::string> expected;   // PGPPASS of the program
};

TEST_F(EnvironmentTest, PassPhraseFromTheChannelReachesTheProgramInPgppass)
{
    std::string long130(130, 'p');
    long130[0] = 'a';
    long130[118] = 'z';
    const PassPhraseCase cases[] = {
        {"plain", "\"secret\"", std::nullopt, "secret"},
        {"with blanks", "\"correct horse  battery\tstaple\"", std::nullopt, "correct horse  battery\tstaple"},
        {"replaces the inherited one", "\"new\"", "old", "new"},
        {"130 characters keep 119", "\"" + long130 + "\"", std::nullopt, long130.substr(0, 119)},
        {"119 characters", "\"" + std::string(119, 'q') + "\"", std::nullopt, std::string(119, 'q')},
        {"120 characters", "\"" + std::string(120, 'q') + "\"", std::nullopt, std::string(119, 'q')},
        {"118 characters", "\"" + std::string(118, 'q') + "\"", std::nullopt, std::string(118, 'q')},
        // Split as a command line: quotes toggle and are dropped.
        {"holding double quotes", "\"he said \"hi\" there\"", std::nullopt, "he said hi there"},
        {"only the first argument", "\"first\" second", std::nullopt, "first"},
        {"unquoted", "two words", std::nullopt, "two"},
        {"empty pass phrase", "\"\"", "old", ""},
        {"backslash before the closing quote", "\"ends in \\\"", std::nullopt, "ends in \\"},
        {"no channel", std::nullopt, "old", "old"},
        {"no channel, none inherited", std::nullopt, std::nullopt, std::nullopt},
        {"empty channel", "", "old", "old"},
        {"blank channel", "  ", std::nullopt, std::nullopt},
    };
    for (const PassPhraseCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(scratch / "record");
        WriteJob(DefaultJob());
        env.Unset("PGPKWPASS");
        env.Unset("PGPPASS");
        if (c.channel)
            env.Set("PGPKWPASS", *c.channel);
        if (c.inherited)
            env.Set("PGPPASS", *c.inherited);
        fakepgp::Record record = RunOnce();
        EXPECT_EQ(record.Env("PGPPASS"), c.expected);
        EXPECT_EQ(record.Env("PGPKWPASS"), std::nullopt) << "the channel reached the program";
    }
}

TEST_F(EnvironmentTest, ArgumentsAfterTheJobFileAreIgnored)
{
    fakepgp::Record record = RunOnce({kJobName, "\"on the command line\"", "more"});
    EXPECT_EQ(record.Env("PGPPASS"), std::nullopt);
}

TEST_F(EnvironmentTest, PassPhraseIsOnNoCommandLineWhileTheProgramRuns)
{
    // Unique to this process, so that no test running beside it has it.
    std::string secret = "Secret Of Run " + std::to_string(::getpid());
    env.Set("PGPKWPASS", "\"" + secret + "\"");
    env.Set("FAKEPGP_SCAN_CMDLINES", secret);
    LaunchResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(OnlyRecord().Env("PGPPASS"), secret);
}

TEST_F(EnvironmentTest, CommandLineScanFindsASecretOnACommandLine)
{
    // The scan above can fail: a program with the secret among its arguments
    // is found.
    std::string secret = "Scan Check " + std::to_string(::getpid());
    ChildEnvironment scanning;
    scanning.Set("FAKEPGP_SCAN_CMDLINES", secret);
    LaunchResult result = Launch({FAKEPGP_PATH, secret}, scanning, LaunchOptions{});
    EXPECT_EQ(result.exitCode, 99);
    EXPECT_NE(result.standardError.find("the secret is on the command line"), std::string::npos);
}

TEST_F(EnvironmentTest, ChannelIsWipedFromTheLaunchersEnvironmentBlock)
{
    // /proc/PID/environ shows the environment block that the launcher was
    // started with; taking the variable out alone would leave it there.
    env.Set("PGPKWPASS", "\"Secret Of The Run\"");
    env.Set("FAKEPGP_CAT_FILE", "/proc/%PPID%/environ");
    fakepgp::Record record = RunOnce();
    ASSERT_TRUE(record.catFile) << "the launcher's environment could not be read";
    EXPECT_NE(record.catFile->find("TEMP=" + tempDir), std::string::npos);
    EXPECT_EQ(record.catFile->find("Secret Of The Run"), std::string::npos);
}

TEST_F(EnvironmentTest, TimeZoneDefaultsToPst8pdtAndIsKeptWhenSet)
{
    struct Case {
        std::optional<std::string> launcher;
        std::string program;
    } cases[] = {{std::nullopt, "PST8PDT"}, {"UTC0", "UTC0"}, {"", ""}};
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
