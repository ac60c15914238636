// Runs whose launcher fails, dies or looks in another temp folder, through a
// whole operation (SIGN_FILE) with the real launcher and the stand-in PGP:
// the report with the launcher's own message, the honest result, the mail
// intact, and no file left in TEMP.
#include "pgpkw/exports.h"
#include "library/support/operations_fixture.h"
#include "exports/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace pgpkw::test {
namespace {

constexpr char kSignFailed[] = "Sign File failed!";
constexpr char kMail[] = "Dear Bob,\r\nthe plan stands.\r\n";
constexpr char kSigned[] = "-----BEGIN PGP SIGNED MESSAGE-----\nsigned\n";

class LauncherFailureTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        if (HasFatalFailure())
            return;
        input = WorkDir() + "/message.txt";
        output = WorkDir() + "/message.asc";
        WriteFile(input, kMail);
        PgpWritesOut(kSigned);
    }

    std::int16_t Sign() { return SIGN_FILE(input.c_str(), output.c_str(), "", "secret", 0); }

    // The run failed: one report holding `message`, no output, the mail as
    // it was, nothing of the run left in TEMP.
    void ExpectFailedWithReport(const std::string& message)
    {
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, kSignFailed);
        EXPECT_NE(reports[0].text.find(message), std::string::npos) << reports[0].text;
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(ReadFile(input), kMail);
        EXPECT_TRUE(TempFiles().empty());
    }

    // The run worked: PGP's output, no report.
    void ExpectSigned()
    {
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(ReadFile(output), kSigned);
        EXPECT_EQ(ReadFile(input), kMail);
        EXPECT_TRUE(TempFiles().empty());
        EXPECT_EQ(PgpRuns().size(), 1u);
    }

    std::string input;
    std::string output;
};

TEST_F(LauncherFailureTest, LauncherThatStopsReportsItsMessage)
{
    const std::string missing = WorkDir() + "/no-such-pgp";
    std::strcpy(g_state.pgpPath, missing.c_str());
    ExpectReport();
    EXPECT_EQ(Sign(), 0);
    ExpectFailedWithReport(missing + ": No such file or directory");
    EXPECT_TRUE(PgpRuns().empty());
}

TEST_F(LauncherFailureTest, LauncherKilledMidRunFails)
{
    env.Set("FAKEPGP_KILL_PARENT", "9");
    ExpectReport();
    EXPECT_EQ(Sign(), 0);
    ExpectFailedWithReport("");
    EXPECT_EQ(PgpRuns().size(), 1u);
}

// The temp directory as start-up finds it, from TEMP and TMP.
TEST_F(LauncherFailureTest, LauncherUsesTheLibrarysTempFolder)
{
    const std::string plainFile = WorkDir() + "/not-a-folder";
    WriteFile(plainFile, "");
    const fs::path temp(TempDir());
    struct Case {
        const char* name;
        std::string temp;
        std::optional<std::string> tmp;
    };
    const Case cases[] = {
        {"relative TEMP", temp.filename().string(), std::nullopt},
        {"TEMP not a folder, TMP one", plainFile, TempDir()},
    };
    const fs::path saved = fs::current_path();
    fs::current_path(temp.parent_path());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove(output);
        fs::remove(TempPath("pgp/record"));
        ScopedEnvironment local;
        local.Set("TEMP", row.temp);
        row.tmp ? local.Set("TMP", *row.tmp) : local.Unset("TMP");
        ASSERT_NE(FindTempDirectory(g_state.tempDirectory), nullptr);
        EXPECT_EQ(fs::path(g_state.tempDirectory), temp);
        reports.clear();
        EXPECT_EQ(Sign(), 1);
        ExpectSigned();
    }
    fs::current_path(saved);
}

}  // namespace
}  // namespace pgpkw::test
