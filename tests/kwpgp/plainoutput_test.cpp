// Where -f puts the plain text: straight into a standard output that is a
// file, behind what the file held, and cut off again when the message fails;
// held until the end for a pipe. Input and output that fail say so and
// deliver nothing.
#include "support/kwpgp_ring.h"

#include <gtest/gtest.h>

namespace kwpgp_test {
namespace {

struct OutputCase {
    const char* name;
    const char* shell;  // runs kwpgp as "$0" "$@"
    std::string Messages::*message;
    int exitCode;
    std::string out;
    const char* said;  // a line of kwpgp's messages; none when empty
};

void PrintTo(const OutputCase& row, std::ostream* out)
{
    *out << row.name;
}

constexpr char kPipe[] = "set -o pipefail; \"$0\" \"$@\" | cat";
constexpr char kBehindText[] = "printf 'held before\\n'; exec \"$0\" \"$@\"";

const OutputCase kCases[] = {
    {"IntoAPipe", kPipe, &Messages::encryptedToAlice, 0, kText, ""},
    {"TamperedIntoAPipe", kPipe, &Messages::tamperedEncryptedToAlice, 11, "", ""},
    {"BehindWhatTheFileHeld", kBehindText, &Messages::encryptedToAlice, 0, std::string("held before\n") + kText, ""},
    {"TamperedBehindWhatTheFileHeld", kBehindText, &Messages::tamperedEncryptedToAlice, 11, "held before\n", ""},
    {"SignedBehindWhatTheFileHeld", kBehindText, &Messages::aliceSigned, 0, std::string("held before\n") + kText, ""},
    {"InputThatCannotBeRead", "exec \"$0\" \"$@\" < /", &Messages::encryptedToAlice, 11, "",
     "kwpgp: cannot read the input: Is a directory"},
    {"OutputThatCannotBeWritten", "exec \"$0\" \"$@\" > /dev/full", &Messages::encryptedToAlice, 11, "",
     "kwpgp: cannot write the output: No space left on device"},
};

class PlainOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(PlainOutput, GoesOutWhenTheMessageCheckedOut)
{
    const OutputCase& row = GetParam();
    KwpgpRun request{{"+bat", "-f"}, SharedRing().Mail().*row.message, kAlicePassphrase};
    request.shell = row.shell;
    ProcessResult run = RunKwpgp(request);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_EQ(run.out, row.out);
    if (*row.said != '\0') {
        EXPECT_EQ(Lines(run.err), std::vector<std::string>{row.said}) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Kwpgp, PlainOutput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// A file that cannot grow by the text: what went into it is cut off again.
TEST(PlainOutputFile, AWriteThatFailsLeavesNothingOfTheText)
{
    std::string text(8000, 'x');
    std::string message = SharedRing().Home().Gpg({"--armor", "--recipient", kAlice, "--encrypt"}, text);
    KwpgpRun request{{"+bat", "-f"}, message, kAlicePassphrase};
    request.shell = "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"";
    ProcessResult run = RunKwpgp(request);
    EXPECT_EQ(run.exitCode, 11) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err), std::vector<std::string>{"kwpgp: cannot write the output: File too large"}) << run.err;
}

}  // namespace
}  // namespace kwpgp_test
