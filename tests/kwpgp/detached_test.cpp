// PGP 2's detached signatures, as PGP/MIME mail carries them: -sba FILE,
// -sbat FILE and their filter forms make them, gpg accepts what they make,
// and SIGFILE FILE checks one with -f's verdicts and exit statuses.
#include "support/kwpgp_ring.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace kwpgp_test {
namespace {

using pgpkw::test::ScratchDir;

// The text as a PGP/MIME part is signed: its line ends made CR LF.
constexpr char kCanonicalText[] = "Meet me at noon.\r\n";

class Detached : public ::testing::Test {
protected:
    ScratchDir folder{"kwpgp-detached"};

    // Checks the signature (written to a file of its own) against `text`.
    ProcessResult Check(const std::string& signature, const std::string& text)
    {
        std::string signaturePath = folder.Write("part.asc", signature);
        std::string textPath = folder.Write("part", text);
        return RunKwpgp({{"+bat", signaturePath, textPath}});
    }

    // gpg's own check of a signature that kwpgp made.
    bool GpgAccepts(const std::string& signaturePath, const std::string& textPath)
    {
        ProcessResult run = SharedRing().Home().TryGpg({"--verify", signaturePath, textPath});
        return run.exitCode == 0 && Contains(run.err, "Good signature from \"Alice Test <alice@example.org>\"");
    }
};

// One table of detached signatures, each checked against kText: the verdict
// lines, the reasons and the exit status that -f gives the same signer.
struct DetachedCase {
    const char* name;
    std::string DetachedSignatures::*signature;
    std::string text;  // what the signature is checked against
    int exitCode;
    std::vector<SignerLine> verdictLines;
    std::string reason;  // a line that must be there; none when empty
};

void PrintTo(const DetachedCase& row, std::ostream* out)
{
    *out << row.name;
}

const DetachedCase kCases[] = {
    {"Good", &DetachedSignatures::alice, kText, 0, {kAliceGood}, ""},
    {"GoodOfTheCanonicalText", &DetachedSignatures::alice, kCanonicalText, 0, {kAliceGood}, ""},
    {"BinaryOfTheBytesAsTheyStand", &DetachedSignatures::aliceBinary, kText, 0, {kAliceGood}, ""},
    {"BinaryOfOtherLineEndsIsBad",
     &DetachedSignatures::aliceBinary,
     kCanonicalText,
     30,
     {kAliceBad},
     "The signature doesn't match the file contents."},
    {"FileChanged",
     &DetachedSignatures::alice,
     "Meet me at nine.\n",
     30,
     {kAliceBad},
     "The signature doesn't match the file contents."},
    {"UnknownKey", &DetachedSignatures::bob, kText, 11, {NoKeyLine()}, ""},
    {"NotCertified",
     &DetachedSignatures::carol,
     kText,
     0,
     {GoodLine(kCarol, "Carol Test <carol@exa...", "UNCERTIFIED")},
     "Note: the key is not certified with a trusted signature."},
    {"RevokedKey",
     &DetachedSignatures::mallory,
     kText,
     30,
     {BadLine(kMallory, "Mallory Test ...", "UNCERTIFIED")},
     "The signer's key has been revoked."},
    {"KeyHadExpiredWhenItSigned",
     &DetachedSignatures::fay,
     kText,
     30,
     {BadLine(kFay, "Fay Test <fay...", "UNCERTIFIED")},
     ""},
    {"ExpiredSignature", &DetachedSignatures::dave, kText, 30, {BadLine(kDave, "Dave Test <dave...")}, ""},
};

class DetachedVerdicts : public Detached, public ::testing::WithParamInterface<DetachedCase> {};

TEST_P(DetachedVerdicts, AreTheFilterVerdictsWithNothingOnStandardOutput)
{
    const DetachedCase& row = GetParam();
    ProcessResult run = Check(SharedRing().Mail().detached.*row.signature, row.text);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    ExpectOrderlyMessages(run.err, LinesOf(row.verdictLines));
    if (!row.reason.empty()) {
        EXPECT_TRUE(Contains(run.err, "\n" + row.reason + "\n")) << row.reason << " in:\n" << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Kwpgp, DetachedVerdicts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DetachedCase>& info) {
                             return std::string(info.param.name);
                         });

// A signature file that holds the signed text itself is no detached
// signature: judging it would judge other text than the file's.
TEST_F(Detached, ASignatureFileWithTextOfItsOwnIsRefused)
{
    const Messages& mail = SharedRing().Mail();
    for (const std::string& signature : {mail.aliceSigned, mail.signedAndEncryptedByAlice, std::string(kText)}) {
        ProcessResult run = Check(signature, kText);
        EXPECT_EQ(run.exitCode, 11) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Contains(run.err, "kwpgp: no detached signature in \"")) << run.err;
        ExpectOrderlyMessages(run.err, {});
    }
}

TEST_F(Detached, AMissingFileIsNamed)
{
    std::string signaturePath = folder.Write("part.asc", SharedRing().Mail().detached.alice);
    ProcessResult noText = RunKwpgp({{"+bat", signaturePath, folder / "none"}});
    EXPECT_EQ(noText.exitCode, 11);
    EXPECT_TRUE(Contains(noText.err, "/none\": No such file or directory")) << noText.err;
    ProcessResult noSignature = RunKwpgp({{"+bat", folder / "none.asc", signaturePath}});
    EXPECT_EQ(noSignature.exitCode, 11);
    EXPECT_TRUE(Contains(noSignature.err, "/none.asc\": No such file or directory")) << noSignature.err;
}

// -sba FILE writes FILE.asc; -o names another file. Binary: the bytes as
// they stand; text (-sbat): the line ends do not matter.
TEST_F(Detached, SignAFileIntoItsSignatureFileThatGpgAccepts)
{
    struct SignCase {
        std::vector<std::string> arguments;
        std::string signaturePath;
        std::string otherLineEnds;  // the same text with other line ends: good only for a text signature
        bool text;
    };
    std::string textPath = folder.Write("part", kCanonicalText);
    for (const SignCase& row :
         {SignCase{{"-sba", textPath}, textPath + ".asc", kText, false},
          SignCase{{"-sbat", textPath}, textPath + ".asc", kText, true},
          SignCase{{"-sba", textPath, "-o", folder / "named.sig"}, folder / "named.sig", kText, false},
          SignCase{{"-sbat", "-o", folder / "named.sig", textPath}, folder / "named.sig", kText, true}}) {
        std::string shown = ::testing::PrintToString(row.arguments);
        std::vector<std::string> arguments = {"+bat"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        ProcessResult run = RunKwpgp({arguments, {}, std::nullopt, kAlicePassphrase});
        ASSERT_EQ(run.exitCode, 0) << shown << run.err;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err, "") << shown;
        std::string signature = ReadFile(row.signaturePath);
        EXPECT_EQ(signature.rfind("-----BEGIN PGP SIGNATURE-----\n", 0), 0u) << shown << signature;
        EXPECT_TRUE(GpgAccepts(row.signaturePath, textPath)) << shown;

        ProcessResult checked = RunKwpgp({{"+bat", row.signaturePath, textPath}});
        EXPECT_EQ(checked.exitCode, 0) << shown << checked.err;
        ExpectOrderlyMessages(checked.err, {LineOf(kAliceGood)});
        std::string otherPath = folder.Write("other", row.otherLineEnds);
        ProcessResult other = RunKwpgp({{"+bat", row.signaturePath, otherPath}});
        EXPECT_EQ(other.exitCode, row.text ? 0 : 30) << shown << other.err;
        std::filesystem::remove(row.signaturePath);
    }
}

// The filter forms read standard input; with PGPPASSFD=0 the pass phrase is
// its first line, and the text is all that follows.
TEST_F(Detached, SignStandardInputToStandardOutput)
{
    for (const char* option : {"-sbaf", "-sbatf"}) {
        KwpgpRun sign{{"+bat", option}, std::string(kAlicePassphrase) + "\n" + kCanonicalText};
        sign.environment = {"PGPPASSFD=0"};
        ProcessResult run = RunKwpgp(sign);
        ASSERT_EQ(run.exitCode, 0) << option << run.err;
        EXPECT_EQ(run.err, "") << option;
        EXPECT_EQ(run.out.rfind("-----BEGIN PGP SIGNATURE-----\n", 0), 0u) << option << run.out;
        std::string signaturePath = folder.Write("part.asc", run.out);
        std::string textPath = folder.Write("part", kCanonicalText);
        EXPECT_TRUE(GpgAccepts(signaturePath, textPath)) << option;
        ProcessResult checked = RunKwpgp({{"+bat", signaturePath, textPath}});
        EXPECT_EQ(checked.exitCode, 0) << option << checked.err;
    }
}

// A failed signature leaves no signature file behind, and a file or link at
// its name is neither overwritten nor followed.
TEST_F(Detached, NoSignatureFileUnlessTheSignatureIsWhole)
{
    std::string textPath = folder.Write("part", kText);
    ProcessResult wrong = RunKwpgp({{"+bat", "-sba", textPath}, {}, std::nullopt, "wrong"});
    EXPECT_EQ(wrong.exitCode, 11);
    EXPECT_TRUE(Contains(wrong.err, "kwpgp: signing failed: bad pass phrase")) << wrong.err;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(textPath + ".asc")));

    ProcessResult filter = RunKwpgp({{"+bat", "-sbaf"}, kText, std::nullopt, "wrong"});
    EXPECT_EQ(filter.exitCode, 11);
    EXPECT_EQ(filter.out, "");

    std::string target = folder.Write("target", "kept\n");
    ASSERT_EQ(::symlink(target.c_str(), (textPath + ".asc").c_str()), 0);
    std::string existing = folder.Write("existing.asc", "kept too\n");
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"+bat", "-sba", textPath}, {"+bat", "-sba", textPath, "-o", existing}}) {
        ProcessResult run = RunKwpgp({arguments, {}, std::nullopt, kAlicePassphrase});
        EXPECT_EQ(run.exitCode, 11) << run.err;
        EXPECT_TRUE(Contains(run.err, "kwpgp: cannot make the signature file \"")) << run.err;
        EXPECT_TRUE(Contains(run.err, "File exists")) << run.err;
        ExpectOrderlyMessages(run.err, {});
    }
    EXPECT_EQ(ReadFile(target), "kept\n");
    EXPECT_EQ(ReadFile(existing), "kept too\n");

    ProcessResult unreadable = RunKwpgp({{"+bat", "-sba", folder / "none"}, {}, std::nullopt, kAlicePassphrase});
    EXPECT_EQ(unreadable.exitCode, 11);
    EXPECT_TRUE(Contains(unreadable.err, "kwpgp: cannot read \"")) << unreadable.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "none.asc"));
}

}  // namespace
}  // namespace kwpgp_test
