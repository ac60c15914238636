// ENCRYPT_FILE_LIST and SIGN_FILE_LIST through the real launcher and the
// stand-in PGP: every user ID of the list reaches PGP as one argument of its
// own, and a list that cannot be carried whole is refused before PGP runs.
#include "pgpkw/exports.h"
#include "library/support/operations_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pgpkw::test {
namespace {

constexpr char kArmoured[] = "-----BEGIN PGP MESSAGE-----\nhIwDf8nZ\n-----END PGP MESSAGE-----\n";

// A list in the Windows manner: each user ID ended by a NUL, the list by a
// second one.
std::string List(const std::vector<std::string>& userIds)
{
    std::string list;
    for (const std::string& userId : userIds)
        list += userId + '\0';
    return list + '\0';
}

class EncryptListTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        if (HasFatalFailure())
            return;
        input = WorkDir() + "/message.txt";
        output = WorkDir() + "/message.asc";
        WriteFile(input, "Dear Bob and Carol,\r\nthe plan stands.\r\n");
        PgpWritesOut(kArmoured);
    }

    void SetDefaultKey(const char* key) { std::snprintf(g_state.defaultKey, sizeof g_state.defaultKey, "%s", key); }

    std::string input;
    std::string output;
};

TEST_F(EncryptListTest, EachUserIdIsOneArgumentOfItsOwn)
{
    struct Case {
        const char* name;
        std::vector<std::string> recipients;
        const char* defaultKey;  // as start-up leaves it: quoted when it holds a blank
        const char* extraLine;
        std::vector<std::string> pgpArguments;
    };
    const Case cases[] = {
        {"two",
         {"bob@example.org", "carol@example.org"},
         "",
         "bob@example.org carol@example.org",
         {"+bat", "-fea", "bob@example.org", "carol@example.org"}},
        {"blanks stay inside their user ID",
         {"Bob Smith", "carol", "Dan  Jones"},
         "",
         "\"Bob Smith\" carol \"Dan  Jones\"",
         {"+bat", "-fea", "Bob Smith", "carol", "Dan  Jones"}},
        // A backslash is an ordinary character to the DOS split, in front of
        // the closing quote too.
        {"a backslash at the end",
         {"Bob Smith\\", "carol\\"},
         "",
         "\"Bob Smith\\\" carol\\",
         {"+bat", "-fea", "Bob Smith\\", "carol\\"}},
        {"the default key behind",
         {"bob", "carol"},
         "\"Key Holder\"",
         "bob carol \"Key Holder\"",
         {"+bat", "-fea", "bob", "carol", "Key Holder"}},
        {"one", {"bob"}, "", "bob", {"+bat", "-fea", "bob"}},
        {"none, the default key only", {}, "me", " me", {"+bat", "-fea", "me"}},
        {"nothing at all", {}, "", "", {"+bat", "-fea"}},
    };
    KeepJobFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(output.c_str());
        std::remove(TempPath("pgp/record").c_str());
        SetDefaultKey(c.defaultKey);
        std::size_t jobsBefore = JobFiles().size();

        EXPECT_EQ(ENCRYPT_FILE_LIST(input.c_str(), output.c_str(), List(c.recipients).c_str(), nullptr, 0), 1);

        std::vector<std::vector<std::string>> jobs = JobFiles();
        ASSERT_EQ(jobs.size(), jobsBefore + 1);
        EXPECT_EQ(jobs.back()[1], "+bat -fea");
        EXPECT_EQ(jobs.back()[4], c.extraLine);
        EXPECT_EQ(OnlyRunArguments(), c.pgpArguments);
        EXPECT_EQ(ReadFile(output), kArmoured);
    }
    EXPECT_TRUE(win16::ShownDialogs().empty());
    EXPECT_TRUE(win16::ShownBoxes().empty());
}

TEST_F(EncryptListTest, APreferredListThatIsNotEmptyWins)
{
    struct Case {
        const char* name;
        const char* preferred;  // a list, or null
        std::vector<std::string> pgpArguments;
    };
    const std::string preferred = List({"dan", "Eve Adams"});
    const Case cases[] = {
        {"null", nullptr, {"+bat", "-fea", "bob", "carol"}},
        {"empty", "\0", {"+bat", "-fea", "bob", "carol"}},
        {"not empty", preferred.c_str(), {"+bat", "-fea", "dan", "Eve Adams"}},
    };
    const std::string recipients = List({"bob", "carol"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(TempPath("pgp/record").c_str());
        EXPECT_EQ(ENCRYPT_FILE_LIST(input.c_str(), output.c_str(), recipients.c_str(), c.preferred, 0), 1);
        EXPECT_EQ(OnlyRunArguments(), c.pgpArguments);
    }
}

TEST_F(EncryptListTest, SignListTakesTheFlagAndThePassPhrase)
{
    struct Case {
        WORD flag;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {0, {"+bat", "-fsta", "bob", "Carol Jones"}},
        {1, {"+bat", "-feas", "bob", "Carol Jones"}},
    };
    const std::string recipients = List({"bob", "Carol Jones"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        std::remove(TempPath("pgp/record").c_str());
        EXPECT_EQ(SIGN_FILE_LIST(input.c_str(), output.c_str(), recipients.c_str(), "my secret words", c.flag), 1);
        std::vector<fakepgp::Record> runs = PgpRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments, c.arguments);
        EXPECT_EQ(runs[0].Env("PGPPASS"), "my secret words");
    }
    EXPECT_TRUE(win16::ShownBoxes().empty());
}

// A user ID that would be split, become an option or end a job line is
// refused whole, wherever it stands in the list, and nothing runs.
TEST_F(EncryptListTest, AUserIdThatIsNoArgumentIsRefused)
{
    constexpr char kQuoteOrControl[] = "Recipient may not contain a control character or a doublequote (\") character!";
    constexpr char kOption[] = "Recipient may not begin with - or + (PGP would take it for an option)!";
    struct Case {
        const char* name;
        std::vector<std::string> recipients;
        const char* box;
    };
    const Case cases[] = {
        {"a double quote", {"bob", "Carol\" -o \"stolen"}, kQuoteOrControl},
        {"a line end", {"bob\nstolen", "carol"}, kQuoteOrControl},
        {"a tab", {"bob", "carol\tdan"}, kQuoteOrControl},
        {"an option", {"bob", "-o/tmp/stolen"}, kOption},
        {"a PGP setting", {"+batchmode=off", "carol"}, kOption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        EXPECT_EQ(ENCRYPT_FILE_LIST(input.c_str(), output.c_str(), List(c.recipients).c_str(), nullptr, 0), 0);
        ExpectBoxes({{HostWindow(), c.box, "PGP Interface", MB_OK | MB_ICONEXCLAMATION}});
    }
    EXPECT_TRUE(PgpRuns().empty());
    EXPECT_TRUE(win16::ShownDialogs().empty());
}

// PGP's command tail holds 124 characters: the options, a blank and the
// extra arguments. A list that fits exactly runs; one character more is
// refused with a box that says so, and no job file is written.
TEST_F(EncryptListTest, AListThatDoesNotFitIsRefusedBeforePgpRuns)
{
    struct Case {
        const char* name;
        bool sign;
        std::string lastId;  // behind "bob" and a blank
        const char* defaultKey;
        const char* box;  // null: it runs
    };
    // "+bat -fea" leaves 114 characters, "+bat -feas" and "+bat -fsta" 113.
    const Case cases[] = {
        {"encrypt, exactly fitting", false, std::string(110, 'c'), "", nullptr},
        {"encrypt, one too many", false, std::string(111, 'c'), "",
         "The recipients do not fit on PGP's command line (115 characters with the default key, at most 114)!"},
        {"the default key counts", false, std::string(107, 'c'), "me", nullptr},
        {"the default key makes it too long", false, std::string(108, 'c'), "me",
         "The recipients do not fit on PGP's command line (115 characters with the default key, at most 114)!"},
        {"the quotes count", false, "C " + std::string(107, 'c'), "",
         "The recipients do not fit on PGP's command line (115 characters with the default key, at most 114)!"},
        {"sign, exactly fitting", true, std::string(109, 'c'), "", nullptr},
        {"sign, one too many", true, std::string(110, 'c'), "",
         "The recipients do not fit on PGP's command line (114 characters with the default key, at most 113)!"},
        {"far too many", false, std::string(300, 'c'), "",
         "The recipients do not fit on PGP's command line (304 characters with the default key, at most 114)!"},
    };
    KeepJobFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        std::remove(TempPath("pgp/record").c_str());
        SetDefaultKey(c.defaultKey);
        std::size_t jobsBefore = JobFiles().size();
        const std::string recipients = List({"bob", c.lastId});
        std::int16_t result = c.sign ? SIGN_FILE_LIST(input.c_str(), output.c_str(), recipients.c_str(), "words", 1)
                                     : ENCRYPT_FILE_LIST(input.c_str(), output.c_str(), recipients.c_str(), nullptr, 0);
        if (c.box == nullptr) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(PgpRuns().size(), 1u);
            EXPECT_TRUE(win16::ShownBoxes().empty());
        } else {
            EXPECT_EQ(result, 0);
            ExpectBoxes({{HostWindow(), c.box, "PGP Interface", MB_OK | MB_ICONEXCLAMATION}});
            EXPECT_TRUE(PgpRuns().empty());
            EXPECT_EQ(JobFiles().size(), jobsBefore);
        }
    }
    EXPECT_TRUE(win16::ShownDialogs().empty());
}

// The list form fails as the single one does: the report, and no output.
TEST_F(EncryptListTest, AFailedRunShowsTheReportAndDeletesTheOutput)
{
    PgpWritesErr("Key matching expected Key ID not found.\n");
    PgpExits(1);
    ExpectReport();
    EXPECT_EQ(ENCRYPT_FILE_LIST(input.c_str(), output.c_str(), List({"bob", "nobody"}).c_str(), nullptr, 0), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Encryption failed!  (Empty file will be sent.)");
    EXPECT_EQ(reports[0].text, "Key matching expected Key ID not found.");
    EXPECT_FALSE(ReadFileIfPresent(output).has_value());
}

}  // namespace
}  // namespace pgpkw::test
