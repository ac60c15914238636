// What kwpgp asks GnuPG for the signers of a message: the operation, and one
// key listing for all of them, whatever their number; a message with more
// signatures than kwpgp judges is bad. A gpg in front of the real one
// counts the runs.
#include "signatures.h"
#include "support/kwpgp_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>

namespace kwpgp_test {
namespace {

constexpr char kTooMany[] = "WARNING: Bad signature from user \"(too many signatures)\".";

// One clear-signed kText with the signatures of all `messages` (each a
// clear-signed kText), in their order.
std::string WithSignaturesOf(const std::vector<const std::string*>& messages)
{
    const std::string armourStart = "-----BEGIN PGP SIGNATURE-----";
    std::string hashes;
    std::string signatures;
    std::map<const std::string*, std::string> binary;
    for (const std::string* message : messages) {
        std::size_t at = message->find("Hash: ") + 6;
        std::string hash = message->substr(at, message->find('\n', at) - at);
        if (!Contains(hashes, hash))
            hashes += (hashes.empty() ? "" : ",") + hash;
        if (!binary.contains(message))
            binary[message] = SharedRing().Home().Gpg({"--dearmor"}, message->substr(message->find(armourStart)));
        signatures += binary[message];
    }
    return "-----BEGIN PGP SIGNED MESSAGE-----\nHash: " + hashes + "\n\n" + kText + Armour(signatures, "SIGNATURE");
}

// A gpg on PATH in front of the real one: a shell script, its body given,
// that notes what it sees in a log ("$log" in the script).
class GpgInFront {
public:
    GpgInFront(const char* name, const std::string& body) : m_scratch(name, "")
    {
        WriteFile(m_scratch.Root() + "/gpg", "#!/bin/sh\nlog=\"" + Log() + "\"\n" + body, 0755);
    }
    std::string PathVariable() const { return "PATH=" + m_scratch.Root() + ":/usr/bin:/bin"; }

protected:
    std::vector<std::string> LogLines() const { return Lines(pgpkw::test::ReadFileIfPresent(Log()).value_or("")); }
    void ClearLog() const { WriteFile(Log(), ""); }

private:
    std::string Log() const { return m_scratch.Root() + "/runs.log"; }
    e2e::GnupgHome m_scratch;
};

// Notes each run's arguments, a line each, and runs the real gpg.
class CountedGpg : public GpgInFront {
public:
    CountedGpg() : GpgInFront("kwpgp-count", "printf '%s\\n' \"$*\" >> \"$log\"\nexec /usr/bin/gpg \"$@\"\n") {}
    // The runs since the last call, GPGME's version query apart.
    std::vector<std::string> TakeRuns(int& versionQueries) const
    {
        std::vector<std::string> runs = LogLines();
        ClearLog();
        versionQueries = static_cast<int>(std::erase(runs, "--version"));
        return runs;
    }
};

struct SignersCase {
    const char* name;
    std::vector<std::string Messages::*> signers;
    int exitCode;
    std::vector<SignerLine> verdictLines;
    std::size_t gpgRuns;  // besides the version query
    // From a file, the listing starts ahead of the check, for the keys that
    // the signature packets name, whether they are on the ring or not.
    std::size_t gpgRunsFromFile;
};

void PrintTo(const SignersCase& row, std::ostream* out)
{
    *out << row.name;
}

const SignersCase kCases[] = {
    {"OneSignature", {&Messages::aliceSigned}, 0, {kAliceGood}, 2, 2},
    {"ThreeSignatures",
     {&Messages::aliceSigned, &Messages::mallorySigned, &Messages::ritaSigned},
     30,
     {kAliceGood, BadLine(kMallory, "Mallory Test ...", "UNCERTIFIED"), BadLine(kRita, "Rita Test <rita...")},
     2,
     2},
    {"ThreeSignaturesOneKeyNotOnTheRing",
     {&Messages::edSigned, &Messages::bobSigned, &Messages::aliceSigned},
     11,
     {GoodLine(kEd, "Ed Test <ed@example.org>", "UNCERTIFIED"), kNoKey, kAliceGood},
     2,
     2},
    // GnuPG found no key: nothing to list.
    {"NoKeyOnTheRing", {&Messages::bobSigned}, 11, {kNoKey}, 1, 2},
    {"AsManySignaturesAsAreJudged",
     std::vector<std::string Messages::*>(pgpkw::kwpgp::kMostSignatures, &Messages::aliceSigned), 0,
     std::vector<SignerLine>(pgpkw::kwpgp::kMostSignatures, kAliceGood), 2, 2},
    // None judged, none listed; the text is still delivered, as with any
    // bad signature.
    {"MoreSignaturesThanAreJudged",
     std::vector<std::string Messages::*>(pgpkw::kwpgp::kMostSignatures + 1, &Messages::aliceSigned),
     30,
     {FixedLine(kTooMany)},
     1,
     1},
};

class Signers : public ::testing::TestWithParam<SignersCase> {};

TEST_P(Signers, OneListingForAllOfThemWhateverTheirNumber)
{
    const SignersCase& row = GetParam();
    std::vector<const std::string*> messages;
    for (std::string Messages::*signer : row.signers)
        messages.push_back(&(SharedRing().Mail().*signer));
    std::string input = row.signers.size() == 1 ? *messages.front() : WithSignaturesOf(messages);
    CountedGpg gpg;
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from a pipe");
        KwpgpRun request{{"+bat", "-f"}, input, std::nullopt, std::nullopt, {gpg.PathVariable()}};
        request.inputFromFile = fromFile;
        ProcessResult run = RunKwpgp(request);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        EXPECT_EQ(run.out, kText);
        ExpectOrderlyMessages(run.err, LinesOf(row.verdictLines));
        int versionQueries = 0;
        std::vector<std::string> runs = gpg.TakeRuns(versionQueries);
        EXPECT_EQ(runs.size(), fromFile ? row.gpgRunsFromFile : row.gpgRuns) << ::testing::PrintToString(runs);
        EXPECT_LE(versionQueries, 1);
        // The listing, when there is one: ahead, from a file, of the key IDs
        // that the signature packets name; after the check, from a pipe, of
        // the fingerprints that GnuPG reported.
        std::erase_if(runs, [](const std::string& arguments) { return !Contains(arguments, "--list-keys"); });
        for (const std::string& listing : runs) {
            std::string names = listing.substr(listing.find(" -- ") + 4);
            EXPECT_EQ(names.find(' ') == std::string::npos ? names.size() : names.find(' '), fromFile ? 16u : 40u)
                << listing;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kwpgp, Signers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SignersCase>& info) {
                             return std::string(info.param.name);
                         });

// Notes when each run begins and ends; a decryption ends a second after the
// real gpg did, with its descriptors still open, so that what kwpgp starts
// once GnuPG has checked the signatures begins before it.
class WatchedGpg : public GpgInFront {
public:
    WatchedGpg()
        : GpgInFront("kwpgp-watch", "printf 'begin %s\\n' \"$*\" >> \"$log\"\n/usr/bin/gpg \"$@\"\nstatus=$?\n"
                                    "case \" $* \" in *' --decrypt '*) sleep 1 ;; esac\n"
                                    "printf 'end %s\\n' \"$*\" >> \"$log\"\nexit $status\n")
    {
    }
    // "begin" or "end" and the operation's option, of every run but GPGME's
    // version query.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const std::string& line : LogLines()) {
            if (Contains(line, " --version"))
                continue;
            std::string what = line.substr(0, line.find(' '));
            for (const char* operation : {"--decrypt", "--list-keys"})
                if (Contains(line, std::string(" ") + operation + " "))
                    what += std::string(" ") + operation;
            events.push_back(what);
        }
        return events;
    }
};

// Signed and encrypted: the signers are named only once GnuPG has decrypted,
// and their keys are listed from its status lines while the decrypting gpg
// ends, in the one listing that a check allows.
TEST(EncryptedSigners, AreListedBeforeTheDecryptingGpgHasEnded)
{
    const std::string aliceAndDave =
        SharedRing().Home().Gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "--local-user", kAlice,
                                 "--local-user", kDave, "--recipient", kAlice, "--armor", "--sign", "--encrypt"},
                                std::string(kAlicePassphrase) + "\n" + kText);
    const std::vector<std::string> listedWhileDecrypting = {"begin --decrypt", "begin --list-keys", "end --list-keys",
                                                            "end --decrypt"};
    const struct {
        const char* name;
        const std::string& message;
        int exitCode;
        std::vector<SignerLine> verdictLines;
        std::vector<std::string> events;
    } cases[] = {
        {"one signer", SharedRing().Mail().signedAndEncryptedByAlice, 0, {kAliceGood}, listedWhileDecrypting},
        {"two signers",
         aliceAndDave,
         0,
         {kAliceGood, GoodLine(kDave, "Dave Test <dave@example...")},
         listedWhileDecrypting},
        // GnuPG did not find the key: nothing to list.
        {"a key not on the ring",
         SharedRing().Mail().bobSignedEncryptedToAlice,
         11,
         {kNoKey},
         {"begin --decrypt", "end --decrypt"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        WatchedGpg gpg;
        ProcessResult run =
            RunKwpgp({{"+bat", "-f"}, row.message, std::nullopt, kAlicePassphrase, {gpg.PathVariable()}});
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        EXPECT_EQ(run.out, kText);
        ExpectOrderlyMessages(run.err, LinesOf(row.verdictLines));
        EXPECT_EQ(gpg.Events(), row.events);
    }
}

TEST(TooManySignatures, TheReasonGivesTheCount)
{
    std::vector<const std::string*> messages(pgpkw::kwpgp::kMostSignatures + 8, &SharedRing().Mail().aliceSigned);
    ProcessResult run = RunKwpgp({{"+bat", "-f"}, WithSignaturesOf(messages)});
    std::vector<std::string> lines = Lines(run.err);
    std::string reason = "The signatures could not be checked: the message holds " + std::to_string(messages.size()) +
                         ", more than " + std::to_string(pgpkw::kwpgp::kMostSignatures) + ".";
    EXPECT_NE(std::find(lines.begin(), lines.end(), reason), lines.end()) << run.err;
}

// A signature packet that names the key and matches nothing.
std::string JunkSignature(const std::string& keyId)
{
    // Made now: one made before the key would fail as that, and GnuPG goes
    // on after such a failure.
    const auto made = static_cast<std::uint32_t>(std::time(nullptr));
    std::string body = {4, 0, 22, 8, 0, 6, 5, 2};
    for (int shift = 24; shift >= 0; shift -= 8)
        body += static_cast<char>(made >> shift);
    body += std::string{0, 10, 9, 16};
    for (std::size_t at = 0; at < 16; at += 2)
        body += static_cast<char>(std::stoi(keyId.substr(at, 2), nullptr, 16));
    body += std::string{0, 0, 0, 8, 1, 0, 8, 1};
    return std::string{'\x88', static_cast<char>(body.size())} + body;
}

// A sender's junk costs GnuPG one check: a message that is only signed is
// verified in batch mode, which stops at the first signature that fails
// (decrypting it checked every one, each with a look-up in the ring).
TEST(JunkSignatures, OnlyTheFirstIsChecked)
{
    std::string fingerprint = SharedRing().Home().Fingerprint(kAlice);
    // A compressed packet, of no compression, around it all.
    std::string binary = {'\xa3', 0};
    for (std::size_t count = 0; count < 4 * pgpkw::kwpgp::kMostSignatures; ++count)
        binary += JunkSignature(fingerprint.substr(fingerprint.size() - 16));
    binary += std::string{'\xac', static_cast<char>(6 + std::strlen(kText)), 'b', 0, 0, 0, 0, 0} + kText;
    CountedGpg gpg;
    ProcessResult run = RunKwpgp({{"+bat", "-f"}, Armour(binary), std::nullopt, std::nullopt, {gpg.PathVariable()}});
    EXPECT_EQ(run.exitCode, 30) << run.err;
    ExpectOrderlyMessages(run.err, {LineOf(kAliceBad)});
    int versionQueries = 0;
    EXPECT_EQ(gpg.TakeRuns(versionQueries).size(), 2u);
}

}  // namespace
}  // namespace kwpgp_test
