// The job runner's wait: the hourglass, the host's messages dispatched while
// PGP runs (a nested job among them), and a WM_QUIT kept for the host.
#include "exports/context.h"
#include "job/jobrunner.h"
#include "library/support/library_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace pgpkw {
namespace {

constexpr UINT kPing = WM_USER + 1;

class JobWaitTest : public test::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        for (const char* name : {"FAKEPGP_SCRIPT", "FAKEPGP_SIGNAL", "FAKEPGP_SCAN_CMDLINES", "FAKEPGP_RECORD"})
            env.Unset(name);
        // PGP is still running when the loop takes the first message.
        env.Set("FAKEPGP_SLEEP_MS", "300");
        // Neither the -1 of a launcher that does not start nor the nested job's 5, so a status
        // shows which run it came from.
        env.Set("FAKEPGP_EXIT", "3");
        arrow = LoadCursor(0, IDC_ARROW);
        wait = LoadCursor(0, IDC_WAIT);
        SetCursor(arrow);
        // Must follow SetCursor, or the arrow set above would head the cursor history that the
        // tests compare.
        win16::ClearUiRecords();
    }

    static std::int16_t Run(const char* passphrase = "")
    {
        return test::StatusCode(RunJob(CurrentJobSite(), {"+bat -f", "nul", "nul", "", passphrase}, "nul"));
    }

    bool Received(UINT message) const
    {
        for (const HostMessage& seen : hostMessages)
            if (seen.message == message)
                return true;
        return false;
    }

    HCURSOR arrow = 0;
    HCURSOR wait = 0;
};

TEST_F(JobWaitTest, HourglassDuringTheRunAndTheOldCursorAfter)
{
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(win16::CursorHistory(), (std::vector<HCURSOR>{wait, arrow}));
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(JobWaitTest, OldCursorBackWhenTheLauncherDoesNotStart)
{
    std::strcpy(g_state.settings.pgpKwDos, "no-such-launcher");
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(win16::CursorHistory(), (std::vector<HCURSOR>{wait, arrow}));
}

TEST_F(JobWaitTest, MouseMoveShowsTheHourglassAgain)
{
    PostMessage(HostWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(Run(), 3);
    EXPECT_TRUE(Received(WM_MOUSEMOVE));
    // The run's start sets the first hourglass, the dispatched mouse move the second, and the end
    // of the run puts the arrow back.
    EXPECT_EQ(win16::CursorHistory(), (std::vector<HCURSOR>{wait, wait, arrow}));
}

TEST_F(JobWaitTest, HostMessagesAreDispatchedWhilePgpRuns)
{
    std::vector<std::string> jobFilesSeen;
    bool secretSeen = false;
    // The process ID keeps the text from matching an unrelated environment entry.
    const std::string secret = "Wait Secret " + std::to_string(::getpid());
    onHostMessage = [&](UINT message, WPARAM, LPARAM) {
        if (message != kPing)
            return;
        jobFilesSeen = TempFiles();
        // Scanned inside the handler, because a variable set only for the length of the run would
        // be gone after Run returns.
        for (char** entry = environ; *entry != nullptr; ++entry)
            secretSeen = secretSeen || std::strstr(*entry, secret.c_str()) != nullptr;
    };
    PostMessage(HostWindow(), kPing, 7, 0);
    EXPECT_EQ(Run(secret.c_str()), 3);
    ASSERT_TRUE(Received(kPing));
    EXPECT_EQ(jobFilesSeen.size(), 1u) << "dispatched while the job was still running";
    EXPECT_FALSE(secretSeen) << "the pass phrase is in the host's environment";
}

TEST_F(JobWaitTest, NestedJobFromTheWindowProcedure)
{
    // No run here ends with 99, so a nested job that never ran fails the check for 5.
    std::int16_t inner = 99;
    std::vector<std::string> jobFilesDuringInner;
    onHostMessage = [&](UINT message, WPARAM, LPARAM) {
        if (message != kPing)
            return;
        // Undoes its changes when the handler returns; the outer PGP is already running with exit
        // code 3.
        test::ScopedEnvironment local;
        local.Set("FAKEPGP_EXIT", "5");
        local.Set("FAKEPGP_SLEEP_MS", "0");
        inner = Run();
    };
    PostMessage(HostWindow(), kPing, 0, 0);
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(inner, 5);
    // Outer start, inner start, the inner job restoring the hourglass it found, then the outer job
    // restoring the arrow.
    EXPECT_EQ(win16::CursorHistory(), (std::vector<HCURSOR>{wait, wait, wait, arrow}));
}

TEST_F(JobWaitTest, QuitTakenDuringTheWaitIsPostedAgain)
{
    PostQuitMessage(42);
    EXPECT_EQ(Run(), 3) << "the wait went on after WM_QUIT";
    // Looked for without waiting, so that a lost WM_QUIT fails instead of hanging.
    MSG message{};
    bool quitFound = false;
    // Other messages are removed and dropped on the way; the loop stops at WM_QUIT, so message
    // still holds its exit code.
    while (!quitFound && PeekMessage(&message, 0, 0, 0, PM_REMOVE))
        quitFound = message.message == WM_QUIT;
    ASSERT_TRUE(quitFound);
    EXPECT_EQ(message.wParam, 42);
}

}  // namespace
}  // namespace pgpkw
