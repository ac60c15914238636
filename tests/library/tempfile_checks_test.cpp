// What stands at a temp file's name when PGP is done, in a folder that others
// may write: the library reads the capture by its name again only when it is
// still the file that the library made (the same inode, one link, the user's,
// reached without a symbolic link), and takes PGP's status from the job file
// it made, through its own descriptor. Each case puts at the name, while PGP
// runs, a file that exactly one of these checks refuses, so that each check
// is held by a case of its own.
#include "pgpkw/exports.h"
#include "library/support/operations_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pgpkw::test {
namespace {

constexpr char kGoodLine[] = "Good signature from user \"Alice <alice@example.org>\".\n";

// The shell of the stand-in PGP: the capture is its standard error; the job
// file is the one KW file of the run that is not the capture.
constexpr char kCaptureName[] = "$(readlink /proc/self/fd/2)";
constexpr char kJobName[] =
    "$(for k in \"$TEMP\"/KW*; do [ \"$k\" != \"$(readlink /proc/self/fd/2)\" ] && echo \"$k\"; "
    "done)";

class TempFileChecksTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        if (HasFatalFailure())
            return;
        message = WorkDir() + "/signed.txt";
        WriteFile(message, "-----BEGIN PGP SIGNED MESSAGE-----\nhi\n");
        aside = WorkDir() + "/aside";
    }
    void TearDown() override
    {
        // What the case put at the names is not the library's to delete.
        for (const std::string& name : TempFiles())
            fs::remove(TempPath(name));
        OperationsFixture::TearDown();
    }

    // While PGP runs, after it wrote its messages, `change` is done to the
    // file at `name` ("$f" in it), with "$aside" a path outside the temp
    // folder's KW names.
    void WhilePgpRuns(const std::string& name, const std::string& change)
    {
        env.Set("FAKEPGP_RUN", "f=" + name + "; aside=" + aside + "; " + change);
    }

    std::string message;
    std::string aside;
};

struct CaptureCase {
    const char* name;
    const char* check;  // the one check that refuses it
    const char* change;
    const char* refusal;  // the system's text in the warning
};

void PrintTo(const CaptureCase& row, std::ostream* out)
{
    *out << row.name;
}

const CaptureCase kCaptureCases[] = {
    // The user's own regular file with one link: only its inode tells it
    // from the capture. Its good verdict is not PGP's.
    {"AnotherFileOfTheUsers", "inode", "mv \"$f\" \"$aside\" && cp \"$aside\" \"$f\"", "Operation not permitted"},
    // The capture itself, with a second name that someone else holds.
    {"ASecondHardLink", "link count", "ln \"$f\" \"$aside\"", "Operation not permitted"},
    // A symbolic link to the capture itself, which went elsewhere: whoever
    // owns the link can point it at another file at any moment.
    {"ASymbolicLinkToTheCapture", "no-follow", "mv \"$f\" \"$aside\" && ln -s \"$aside\" \"$f\"",
     "Too many levels of symbolic links"},
    // The capture itself, given to another user.
    {"TheCaptureGivenToAnotherUser", "owner", "chown nobody \"$f\"", "Operation not permitted"},
};

class CaptureChecks : public TempFileChecksTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureChecks, RefuseTheFileAtTheCapturesName)
{
    const CaptureCase& row = GetParam();
    if (std::string(row.check) == "owner" && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    PgpWritesErr(kGoodLine);
    PgpExits(0);
    WhilePgpRuns(kCaptureName, row.change);

    char verdict[82] = "unchanged";
    EXPECT_EQ(VERIFY_SIGNATURE(message.c_str(), verdict), -1) << "read in spite of the " << row.check << " check";
    EXPECT_STREQ(verdict, "");
    ASSERT_EQ(win16::ShownBoxes().size(), 1u) << "the capture was read";
    EXPECT_NE(win16::ShownBoxes()[0].text.find(std::string(": ") + row.refusal), std::string::npos)
        << win16::ShownBoxes()[0].text;
}

INSTANTIATE_TEST_SUITE_P(Library, CaptureChecks, ::testing::ValuesIn(kCaptureCases),
                         [](const ::testing::TestParamInfo<CaptureCase>& info) {
                             return std::string(info.param.name);
                         });

// The launcher leaves the status in the job file through the handle it read
// it with, and the library reads it through the descriptor it made it with:
// what stands at the job file's name after the launcher opened it changes no
// status. The name only tells which file to delete, and a file that is not
// the job file is not deleted, by the launcher (status 0) or the library.
// (Before the launcher opens it, the job file must be the user's own with one
// link, reached without a symbolic link: the launcher's tests hold that.)
struct JobFileCase {
    const char* name;
    const char* change;
    const char* left;  // what stays at the name: a file's content, or where a link points
};

void PrintTo(const JobFileCase& row, std::ostream* out)
{
    *out << row.name;
}

const JobFileCase kJobFileCases[] = {
    // The user's own regular file with one link, holding a status text of
    // failure; only its inode tells it from the job file.
    {"AnotherFileOfTheUsers", "mv \"$f\" \"$aside\" && printf 2 > \"$f\"", "2"},
    // A symbolic link to the job file itself, which went elsewhere: the name
    // is the link's, and the link is not the job file.
    {"ASymbolicLinkToTheJobFile", "mv \"$f\" \"$aside\" && ln -s \"$aside\" \"$f\"", nullptr},
};

class JobFileChecks : public TempFileChecksTest, public ::testing::WithParamInterface<JobFileCase> {};

TEST_P(JobFileChecks, LeaveTheFileAtTheJobFilesNameAndTakeTheStatusFromTheJobFile)
{
    const JobFileCase& row = GetParam();
    PgpWritesErr(kGoodLine);
    PgpExits(0);
    env.Set("FAKEPGP_RUN", "f=" + std::string(kJobName) + "; aside=" + aside + "; echo \"$f\" > " + WorkDir() +
                               "/job-name; " + row.change);

    char verdict[82] = "unchanged";
    EXPECT_EQ(VERIFY_SIGNATURE(message.c_str(), verdict), 1) << verdict;
    EXPECT_STREQ(verdict, "Good signature from user \"Alice <alice@example.org>\".");

    std::string jobName = ReadFile(WorkDir() + "/job-name");
    ASSERT_FALSE(jobName.empty());
    jobName.pop_back();
    if (row.left != nullptr) {
        EXPECT_EQ(ReadFileIfPresent(jobName), std::optional<std::string>(row.left)) << "deleted or changed";
    } else {
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(jobName, error), fs::path(aside)) << "the link was deleted";
    }
}

INSTANTIATE_TEST_SUITE_P(Library, JobFileChecks, ::testing::ValuesIn(kJobFileCases),
                         [](const ::testing::TestParamInfo<JobFileCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pgpkw::test
