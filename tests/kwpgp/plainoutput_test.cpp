// Where -f puts the plain text: straight into a standard output that is a
// file, behind what the file held, and cut off again when the message fails;
// held until the end for a pipe. Input and output that fail say so and
// deliver nothing.
#include "support/kwpgp_ring.h"

#include <gtest/gtest.h>

#include <cstdint>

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

// Stopped while the text goes into the file: what went in is cut off before
// kwpgp ends by the signal. Half the message comes through a FIFO, and the
// stop comes once the file has grown; the rest of the message is read and
// passed over.
TEST(PlainOutputFile, AStopCutsOffWhatWentIn)
{
    std::string text;
    std::uint32_t state = 1;
    while (text.size() < 3000000) {
        state = state * 1103515245 + 12345;
        text += static_cast<char>('a' + (state >> 16) % 26);
        if (text.size() % 64 == 0)
            text += '\n';
    }
    std::string message = SharedRing().Home().Gpg({"--armor", "--recipient", kAlice, "--encrypt"}, text);
    KwpgpRun request{{"+bat", "-f"}, message, kAlicePassphrase};
    request.shell = "folder=$(mktemp -d) && mkfifo \"$folder/in\" || exit 99\n"
                    "\"$0\" \"$@\" < \"$folder/in\" & kwpgp=$!\n"
                    "exec 5> \"$folder/in\"\n"
                    "head -c " +
                    std::to_string(message.size() / 2) +
                    " >&5\n"
                    "for wait in $(seq 1000); do [ -s /dev/stdout ] && break; sleep 0.01; done\n"
                    "[ -s /dev/stdout ] && echo 'the text went in' >&2\n"
                    "kill -TERM $kwpgp; wait $kwpgp; echo \"status $?\" >&2\n"
                    "exec 5>&-; rm -rf \"$folder\"; cat > /dev/null\n";
    ProcessResult run = RunKwpgp(request);
    EXPECT_TRUE(Contains(run.err, "the text went in\nstatus 143\n")) << run.err;
    EXPECT_EQ(run.out.size(), 0u);
}

}  // namespace
}  // namespace kwpgp_test
