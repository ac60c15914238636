// kwpgp's command line parser: what each place of the command line is taken
// for, and what is refused.
#include "commandline.h"

#include <gtest/gtest.h>

namespace pgpkw::kwpgp {
namespace {

// Runs argument lists through ParseCommandLine in this process and compares the result: whether it
// was accepted, the error, and the command with its operation, operands, signature mode, filter
// flag and output path. Parse puts argument zero in front, so the tables hold just what follows
// it. One broad table settles what is accepted and refused; smaller tests then look at argument
// zero, the escaping in an error and the detached signature forms. ReadsStandardInput is asked
// about a whole parsed command, NeedsPassphrase about an operation alone.
struct ParseCase {
    std::vector<const char*> argv;  // after argument zero
    bool ok;
    Operation operation;
    std::vector<std::string> operands;
};

ParsedCommandLine Parse(const char* argumentZero, const std::vector<const char*>& arguments)
{
    // Unlike the argv of main, this array has no null pointer after the last argument, so the
    // parser must stop at the count. The array is gone once Parse returns; the result may not
    // point into it.
    std::vector<const char*> argv = {argumentZero};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(ParseCommandLine, EveryCommandOfTheLibraryWithWhatFollowsIt)
{
    // The letters of an option have a fixed order: -fea is taken, -fae is not. "+bat" may stand
    // before or after the command's option, but only once. Two bare words without an option are a
    // detached check, while one or three are refused. An -o is taken with -sba and a file, before
    // or after that file, and refused with -fea, with -sbaf, when repeated, or when its name is
    // missing, empty or holds a line break.
    const ParseCase cases[] = {
        {{"+bat", "-f"}, true, Operation::Filter, {}},
        {{"-f"}, true, Operation::Filter, {}},
        {{"+BatchMode", "-f"}, true, Operation::Filter, {}},
        {{"+bat", "-fea", "Alice Test", "bob"}, true, Operation::Encrypt, {"Alice Test", "bob"}},
        {{"+bat", "-fsta"}, true, Operation::ClearSign, {}},
        {{"+bat", "-fsta", "bob", "alice"}, true, Operation::ClearSign, {"bob", "alice"}},
        {{"+bat", "-feas", "bob"}, true, Operation::SignEncrypt, {"bob"}},
        {{"+bat", "-kc", "carol@example.org"}, true, Operation::KeyCheck, {"carol@example.org"}},
        {{"+bat", "-ka", "/tmp/KWabc123"}, true, Operation::KeyAdd, {"/tmp/KWabc123"}},
        {{"-fea", "+bat", "bob"}, true, Operation::Encrypt, {"bob"}},
        {{"+bat", "-sba", "part"}, true, Operation::DetachSign, {"part"}},
        {{"+bat", "-sbat", "part", "-o", "part.sig"}, true, Operation::DetachSign, {"part"}},
        {{"-sbaf"}, true, Operation::DetachSign, {}},
        {{"+bat", "part.asc", "part"}, true, Operation::CheckDetached, {"part.asc", "part"}},
        {{"--version"}, true, Operation::Version, {}},
        // Refused: unknown, misplaced, repeated or missing options, and
        // counts of operands that the command does not take.
        {{}, false, {}, {}},
        {{"+bat"}, false, {}, {}},
        {{"+bat", "-e"}, false, {}, {}},
        {{"+bat", "-fae", "bob"}, false, {}, {}},
        {{"+bat", "-fea"}, false, {}, {}},
        {{"+bat", "-feas"}, false, {}, {}},
        {{"+bat", "-f", "x"}, false, {}, {}},
        {{"+bat", "-kc"}, false, {}, {}},
        {{"+bat", "-kc", "a", "b"}, false, {}, {}},
        {{"+bat", "-ka"}, false, {}, {}},
        {{"+bat", "-ka", "a", "b"}, false, {}, {}},
        {{"+bat", "-f", "-fea", "bob"}, false, {}, {}},
        {{"+bat", "+bat", "-f"}, false, {}, {}},
        {{"+bat", "-fea", "bob", "-f"}, false, {}, {}},
        {{"+bat", "-fea", "bob", "-carol"}, false, {}, {}},
        {{"+bat", "-fea", "bob", "+carol"}, false, {}, {}},
        {{"+bat", "-fea", "bob\ncarol"}, false, {}, {}},
        {{"+bat", "-ka", "key\rfile"}, false, {}, {}},
        {{"+bat", "-sba"}, false, {}, {}},
        {{"+bat", "-sba", "a", "b"}, false, {}, {}},
        {{"+bat", "-sbaf", "part"}, false, {}, {}},
        {{"+bat", "-sbaf", "-o", "part.asc"}, false, {}, {}},
        {{"+bat", "-fea", "bob", "-o", "out"}, false, {}, {}},
        {{"+bat", "-sba", "part", "-o"}, false, {}, {}},
        {{"+bat", "-sba", "part", "-o", ""}, false, {}, {}},
        {{"+bat", "-sba", "part", "-o", "a", "-o", "b"}, false, {}, {}},
        {{"+bat", "-sba", "part", "-o", "a\nb"}, false, {}, {}},
        {{"+bat", "part.asc"}, false, {}, {}},
        {{"+bat", "part.asc", "part", "more"}, false, {}, {}},
        {{"+bat", "--version"}, false, {}, {}},
        {{"--version", "-f"}, false, {}, {}},
    };
    for (const ParseCase& row : cases) {
        ParsedCommandLine parsed = Parse("PGP", row.argv);
        // Copied into strings because GoogleTest prints a const char* with its address in front of
        // the text.
        std::string shown = ::testing::PrintToString(std::vector<std::string>(row.argv.begin(), row.argv.end()));
        ASSERT_EQ(parsed.ok, row.ok) << shown << ": " << parsed.error;
        // A refused row is checked for having some message; its operation and operands are mere
        // fillers and are not compared.
        if (!row.ok) {
            EXPECT_FALSE(parsed.error.empty()) << shown;
            continue;
        }
        EXPECT_EQ(parsed.command.operation, row.operation) << shown;
        EXPECT_EQ(parsed.command.operands, row.operands) << shown;
    }
}

// The launcher gives "PGP"; a shell gives the path. Neither is an operand.
TEST(ParseCommandLine, ArgumentZeroIsNotLookedAt)
{
    // Were "-fea" read as an option here, it would be a second command beside -f, and the line
    // would be refused.
    for (const char* zero : {"PGP", "/usr/bin/kwpgp", "-fea"}) {
        ParsedCommandLine parsed = Parse(zero, {"+bat", "-f"});
        EXPECT_TRUE(parsed.ok) << zero;
        EXPECT_TRUE(parsed.command.operands.empty()) << zero;
    }
}

TEST(ParseCommandLine, AnUnknownOptionIsNamedEscaped)
{
    // The argument holds a real escape byte; the hex escape ends at "[", which is no hex digit.
    // The expected text has a backslash, "x1b" and then "[2J", so no control byte is left in the
    // message.
    ParsedCommandLine parsed = Parse("PGP", {"+bat", "-x\x1b[2J"});
    EXPECT_EQ(parsed.error, "unknown option \"-x\\x1b[2J\"");
}

// -sba FILE writes FILE.asc unless -o names the file, as PGP 2 had it; the
// filter forms read standard input.
TEST(ParseCommandLine, TheDetachedSignatureForms)
{
    struct FormCase {
        std::vector<const char*> argv;
        SignatureMode mode;
        bool filter;
        const char* output;
    };
    // The word after -o is taken as a file name even with a dash in front, as in "-x.sig";
    // elsewhere such a word is read as an option. Without -o the output path stays empty, and the
    // parser does not fill in a default name.
    for (const FormCase& row : {FormCase{{"-sba", "part"}, SignatureMode::Binary, false, ""},
                                FormCase{{"-sbat", "part"}, SignatureMode::Text, false, ""},
                                FormCase{{"-sba", "-o", "-x.sig", "part"}, SignatureMode::Binary, false, "-x.sig"},
                                FormCase{{"-sbaf"}, SignatureMode::Binary, true, ""},
                                FormCase{{"+bat", "-sbatf"}, SignatureMode::Text, true, ""}}) {
        ParsedCommandLine parsed = Parse("PGP", row.argv);
        std::string shown = ::testing::PrintToString(std::vector<std::string>(row.argv.begin(), row.argv.end()));
        ASSERT_TRUE(parsed.ok) << shown << parsed.error;
        EXPECT_EQ(parsed.command.signatureMode, row.mode) << shown;
        EXPECT_EQ(parsed.command.filter, row.filter) << shown;
        EXPECT_EQ(parsed.command.outputPath, row.output) << shown;
        // For these forms reading standard input and the filter flag must agree: "-sba part" reads
        // its file, "-sbaf" the input.
        EXPECT_EQ(ReadsStandardInput(parsed.command), row.filter) << shown;
    }
}

TEST(NeedsPassphrase, OnlyTheCommandsThatUseTheSecretKey)
{
    // The answer rests on the operation alone, before any input is seen, so Filter counts as
    // needing a pass phrase even when the message turns out to be only signed.
    EXPECT_TRUE(NeedsPassphrase(Operation::Filter));
    EXPECT_TRUE(NeedsPassphrase(Operation::ClearSign));
    EXPECT_TRUE(NeedsPassphrase(Operation::SignEncrypt));
    EXPECT_FALSE(NeedsPassphrase(Operation::Encrypt));
    EXPECT_FALSE(NeedsPassphrase(Operation::KeyCheck));
    EXPECT_FALSE(NeedsPassphrase(Operation::KeyAdd));
    EXPECT_TRUE(NeedsPassphrase(Operation::DetachSign));
    EXPECT_FALSE(NeedsPassphrase(Operation::CheckDetached));
    EXPECT_FALSE(NeedsPassphrase(Operation::Version));
}

}  // namespace
}  // namespace pgpkw::kwpgp
