// Every command of kwpgp's PGP 2 command line on the throwaway key ring, and
// the failures that must deliver nothing: a wrong pass phrase, tampered
// ciphertext, no ciphertext, and a refused command line.
#include "support/kwpgp_ring.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace kwpgp_test {
namespace {

TEST(Encrypt, ArmouredForTheUserIdsAndReadBackWithThePassPhrase)
{
    ProcessResult encrypted = RunKwpgp({{"+bat", "-fea", "alice@example.org"}, kText});
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
    EXPECT_EQ(encrypted.out.rfind("-----BEGIN PGP MESSAGE-----\n", 0), 0u) << encrypted.out;
    EXPECT_FALSE(Contains(encrypted.out, "noon"));
    EXPECT_EQ(encrypted.err, "");

    ProcessResult decrypted = RunKwpgp({{"+bat", "-f"}, encrypted.out, kAlicePassphrase});
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, kText);
    ExpectOrderlyMessages(decrypted.err, {});
}

TEST(Encrypt, AUserIdWithoutAKeyFailsWithNothingWritten)
{
    ProcessResult run = RunKwpgp({{"+bat", "-fea", "alice@example.org", "nobody@example.org"}, kText});
    EXPECT_EQ(run.exitCode, 11);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "kwpgp: no usable public key for \"nobody@example.org\"")) << run.err;
    ExpectOrderlyMessages(run.err, {});
}

// Several user IDs after -fea and -feas are as many recipients: each of them
// reads the message on a ring of their own, with their own key. Their homes
// hold one key each; the sender's holds both public keys and its own.
class SeveralRecipients : public ::testing::Test {
protected:
    static constexpr char kUna[] = "Una Test <una@example.org>";
    static constexpr char kVic[] = "Vic Test <vic@example.org>";
    static constexpr char kSam[] = "Sam Sender <sam@example.org>";

    static void SetUpTestSuite()
    {
        s_homes = new Homes;
        for (auto [home, userId] : {std::pair{&s_homes->una, kUna}, std::pair{&s_homes->vic, kVic}}) {
            home->GenerateKey(userId, "", "sign,cert");
            home->Gpg({"--pinentry-mode", "loopback", "--passphrase", "", "--quick-add-key", home->Fingerprint(userId),
                       "cv25519", "encr", "never"});
            s_homes->sender.Gpg({"--import"}, home->Gpg({"--armor", "--export", userId}));
        }
        s_homes->sender.GenerateKey(kSam, "", "sign");
        std::string samKey = s_homes->sender.Gpg({"--armor", "--export", kSam});
        s_homes->una.Gpg({"--import"}, samKey);
        s_homes->vic.Gpg({"--import"}, samKey);
    }
    static void TearDownTestSuite()
    {
        delete s_homes;
        s_homes = nullptr;
    }

    struct Homes {
        e2e::GnupgHome sender{"kwpgp-sender", "no-auto-key-locate\ndefault-key sam@example.org\n"};
        e2e::GnupgHome una{"kwpgp-una", "no-auto-key-locate\n"};
        e2e::GnupgHome vic{"kwpgp-vic", "no-auto-key-locate\n"};
    };
    static inline Homes* s_homes = nullptr;
};

TEST_F(SeveralRecipients, EachReadsTheMessageWithTheirOwnKey)
{
    for (const char* option : {"-fea", "-feas"}) {
        ProcessResult sent = RunKwpgp(
            {{"+bat", option, "una@example.org", "Vic Test"}, kText, std::nullopt, "", {}, s_homes->sender.Home()});
        ASSERT_EQ(sent.exitCode, 0) << option << sent.err;
        for (const e2e::GnupgHome* home : {&s_homes->una, &s_homes->vic}) {
            ProcessResult read = RunKwpgp({{"+bat", "-f"}, sent.out, std::nullopt, "", {}, home->Home()});
            EXPECT_EQ(read.exitCode, 0) << option << " " << home->Home() << read.err;
            EXPECT_EQ(read.out, kText) << option << " " << home->Home();
            bool signedToo = std::string(option) == "-feas";
            EXPECT_EQ(Contains(read.err, "Good signature from user "), signedToo) << read.err;
        }
    }
}

TEST_F(SeveralRecipients, AnUnknownOneAmongThemFailsAndIsNamed)
{
    for (const char* option : {"-fea", "-feas"}) {
        ProcessResult sent = RunKwpgp({{"+bat", option, "una@example.org", "nobody@example.org", "vic@example.org"},
                                       kText,
                                       std::nullopt,
                                       "",
                                       {},
                                       s_homes->sender.Home()});
        EXPECT_EQ(sent.exitCode, 11) << option << sent.err;
        EXPECT_EQ(sent.out, "") << option;
        EXPECT_TRUE(Contains(sent.err, "kwpgp: no usable public key for \"nobody@example.org\": ")) << sent.err;
        EXPECT_FALSE(Contains(sent.err, "una@example.org")) << sent.err;
        EXPECT_FALSE(Contains(sent.err, "vic@example.org")) << sent.err;
        ExpectOrderlyMessages(sent.err, {});
    }
}

// GPGME takes a recipient line that begins with "--", blanks in front
// allowed, for a flag of its own: " --file" made the next user ID a file that
// gpg read a key from, and the text went to that key too.
TEST(Encrypt, AUserIdThatLooksLikeAGpgmeFlagIsOnlyAUserId)
{
    e2e::GnupgHome scratch("kwpgp-flag", "");
    std::string keyFile = scratch.Root() + "/greg.asc";
    WriteFile(keyFile, SharedRing().Mail().gregKeyBlock);
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"+bat", "-fea", "alice@example.org", " --file", keyFile},
                                               {"+bat", "-feas", "alice@example.org", "  --file", keyFile},
                                               {"+bat", "-fea", "alice@example.org", " --hidden"}}) {
        ProcessResult run = RunKwpgp({arguments, kText, kAlicePassphrase});
        EXPECT_EQ(run.exitCode, 11) << ::testing::PrintToString(arguments) << run.err;
        EXPECT_EQ(run.out, "") << ::testing::PrintToString(arguments);
        EXPECT_TRUE(Contains(run.err, "kwpgp: no usable public key for \"")) << run.err;
        ExpectOrderlyMessages(run.err, {});
    }
}

// The user IDs after -fsta are accepted and not used: a clear-signed message
// has no recipients, and it is signed with the default key.
TEST(ClearSign, SignsWithTheDefaultKeyWhateverUserIdsFollow)
{
    ProcessResult run = RunKwpgp({{"+bat", "-fsta", "bob@example.org", "alice@example.org"}, kText, kAlicePassphrase});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("-----BEGIN PGP SIGNED MESSAGE-----\n", 0), 0u) << run.out;
    EXPECT_TRUE(Contains(run.out, "\n" + std::string(kText))) << run.out;

    ProcessResult verified = RunKwpgp({{"+bat", "-f"}, run.out});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.out, kText);
    ExpectOrderlyMessages(verified.err, {LineOf(kAliceGood)});
}

TEST(SignEncrypt, SignsWithTheDefaultKeyAndEncryptsToTheUserIds)
{
    ProcessResult run = RunKwpgp({{"+bat", "-feas", "alice@example.org"}, kText, kAlicePassphrase});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("-----BEGIN PGP MESSAGE-----\n", 0), 0u) << run.out;

    ProcessResult decrypted = RunKwpgp({{"+bat", "-f"}, run.out, kAlicePassphrase});
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, kText);
    ExpectOrderlyMessages(decrypted.err, {LineOf(kAliceGood)});
}

// The pass phrase reaches GnuPG from either channel, with no help from the
// user's gpg.conf; a wrong one, or none, fails with nothing on standard
// output and no verdict.
struct PassphraseCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> variable;
    std::optional<std::string> descriptor;
    int exitCode;
    const char* message;  // in the messages; none when empty
};

void PrintTo(const PassphraseCase& row, std::ostream* out)
{
    *out << row.name;
}

class Passphrases : public ::testing::TestWithParam<PassphraseCase> {};

TEST_P(Passphrases, ReachGnupgOrFailWithNothingWritten)
{
    const PassphraseCase& row = GetParam();
    std::string input = row.arguments.back() == "-f" ? SharedRing().Mail().encryptedToAlice : kText;
    ProcessResult run = RunKwpgp({row.arguments, input, row.variable, row.descriptor});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    if (row.exitCode == 0) {
        EXPECT_FALSE(run.out.empty());
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Contains(run.err, row.message)) << run.err;
        ExpectOrderlyMessages(run.err, {});
    }
}

const std::vector<std::string> kDecrypt = {"+bat", "-f"};
const std::vector<std::string> kSign = {"+bat", "-fsta"};

INSTANTIATE_TEST_SUITE_P(
    Kwpgp, Passphrases,
    ::testing::Values(PassphraseCase{"DecryptWithPgppass", kDecrypt, kAlicePassphrase, std::nullopt, 0, ""},
                      PassphraseCase{"DecryptWithPgppassfd", kDecrypt, std::nullopt, kAlicePassphrase, 0, ""},
                      PassphraseCase{"SignWithPgppassfd", kSign, std::nullopt, kAlicePassphrase, 0, ""},
                      // The descriptor wins over the variable, as in PGP 2.
                      PassphraseCase{"DescriptorBeforeVariable", kDecrypt, "wrong", kAlicePassphrase, 0, ""},
                      PassphraseCase{"WrongOnDecrypt", kDecrypt, "wrong", std::nullopt, 11,
                                     "kwpgp: decryption failed: bad pass phrase"},
                      PassphraseCase{"WrongOnSign", kSign, std::nullopt, "wrong", 11,
                                     "kwpgp: signing failed: bad pass phrase"},
                      PassphraseCase{"NoneOnDecrypt", kDecrypt, std::nullopt, std::nullopt, 11,
                                     "kwpgp: decryption failed: no pass phrase was given"}),
    [](const ::testing::TestParamInfo<PassphraseCase>& info) { return std::string(info.param.name); });

TEST(Passphrases, ADescriptorThatIsNotANumberIsRefused)
{
    for (const char* value : {"abc", "3x", "-3", " 3", ""}) {
        ProcessResult run = RunKwpgp({{"+bat", "-f"},
                                      SharedRing().Mail().encryptedToAlice,
                                      std::nullopt,
                                      std::nullopt,
                                      {std::string("PGPPASSFD=") + value}});
        EXPECT_EQ(run.exitCode, 11) << value;
        EXPECT_EQ(run.out, "") << value;
        EXPECT_TRUE(Contains(run.err, "kwpgp: PGPPASSFD is not a descriptor number")) << value << ": " << run.err;
    }
}

// PGPPASS leaves the environment before GnuPG starts: a gpg in front of the
// real one notes what it was given.
TEST(Passphrases, NoGnupgProcessInheritsPgppass)
{
    e2e::GnupgHome scratch("kwpgp-env", "");
    std::string log = scratch.Root() + "/gpg-env.log";
    WriteFile(scratch.Root() + "/gpg",
              "#!/bin/sh\nenv >> \"" + log + "\"\necho --- >> \"" + log + "\"\nexec /usr/bin/gpg \"$@\"\n", 0755);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"+bat", "-f"}, std::vector<std::string>{"+bat", "-fea", "alice@example.org"}}) {
        ProcessResult run = RunKwpgp({arguments,
                                      SharedRing().Mail().encryptedToAlice,
                                      kAlicePassphrase,
                                      std::nullopt,
                                      {"PATH=" + scratch.Root() + ":/usr/bin:/bin"}});
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    std::string seen = ReadFile(log);
    EXPECT_TRUE(Contains(seen, "GNUPGHOME=")) << "the stand-in gpg did not run";
    EXPECT_FALSE(Contains(seen, "PGPPASS")) << seen;
    EXPECT_FALSE(Contains(seen, kAlicePassphrase));
}

// GnuPG reports altered ciphertext only at the end of the data; by then none
// of it may have reached standard output.
TEST(Filter, TamperedCiphertextDeliversNothingAndNoVerdict)
{
    ProcessResult run = RunKwpgp({{"+bat", "-f"}, SharedRing().Mail().tamperedEncryptedToAlice, kAlicePassphrase});
    EXPECT_EQ(run.exitCode, 11) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "kwpgp: decryption failed: damaged or altered message (")) << run.err;
    ExpectOrderlyMessages(run.err, {});
}

// Without the integrity check a sender's text cannot be told from an altered
// one: GnuPG refuses it, and nothing of it is delivered.
TEST(Filter, CiphertextWithoutIntegrityCheckDeliversNothing)
{
    ProcessResult run = RunKwpgp({{"+bat", "-f"}, SharedRing().Mail().encryptedWithoutMdc, kAlicePassphrase});
    EXPECT_EQ(run.exitCode, 11) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "kwpgp: decryption failed: ")) << run.err;
    ExpectOrderlyMessages(run.err, {});
}

// GnuPG decrypts a message that holds no literal data, or only a signature
// whose data it then asks for, without a word through GPGME: nothing came of
// it, and that is a failure, not an empty text. A text of no bytes is one.
TEST(Filter, AnEncryptedMessageWithoutTextFails)
{
    const Messages& mail = SharedRing().Mail();
    for (const std::string& input : {mail.encryptedSignatureOnly, mail.encryptedNothing}) {
        ProcessResult run = RunKwpgp({{"+bat", "-f"}, input, kAlicePassphrase});
        EXPECT_EQ(run.exitCode, 11) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Contains(run.err, "kwpgp: decryption failed: ")) << run.err;
        ExpectOrderlyMessages(run.err, {});
    }
    ProcessResult empty = RunKwpgp({{"+bat", "-f"}, mail.encryptedEmptyText, kAlicePassphrase});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "");
}

TEST(Filter, NoCiphertextDeliversNothingAndSaysSo)
{
    for (const std::string& input :
         {std::string(kText), std::string(),
          std::string("-----BEGIN PGP MESSAGE-----\n\nnot armour\n-----END PGP MESSAGE-----\n")}) {
        ProcessResult run = RunKwpgp({{"+bat", "-f"}, input, kAlicePassphrase});
        EXPECT_EQ(run.exitCode, 11) << input;
        EXPECT_EQ(run.out, "") << input;
        EXPECT_FALSE(run.err.empty()) << input;
        ExpectOrderlyMessages(run.err, {});
    }
    ProcessResult plain = RunKwpgp({{"+bat", "-f"}, kText, kAlicePassphrase});
    EXPECT_EQ(plain.err, "kwpgp: no encrypted or signed PGP message found in the input\n");
}

// Text in front of the block, as the library hands over the whole mail.
TEST(Filter, TextAroundTheBlockIsPassedOver)
{
    std::string mail = "From: Bob\n\nSee below.\n" + SharedRing().Mail().encryptedToAlice + "\n-- \nBob\n";
    ProcessResult run = RunKwpgp({{"+bat", "-f"}, mail, kAlicePassphrase});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kText);
}

TEST(KeyCheck, ListsTheMatchingKeysWithTheirUserIdsAndValidity)
{
    ProcessResult run = RunKwpgp({{"+bat", "-kc", "carol@example.org"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string fingerprint = SharedRing().Home().Fingerprint(kCarol);
    EXPECT_TRUE(Contains(run.out, "Key 0x" + fingerprint + ", EdDSA, created ")) << run.out;
    EXPECT_TRUE(Contains(run.out, "\n  user ID [unknown] \"Carol Test <carol@example.org>\"\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, "\n1 key matches.\n")) << run.out;
    EXPECT_EQ(run.err, "");

    ProcessResult own = RunKwpgp({{"+bat", "-kc", "alice@example.org"}});
    EXPECT_TRUE(Contains(own.out, "  user ID [ultimate] \"Alice Test <alice@example.org>\"")) << own.out;
    ProcessResult revoked = RunKwpgp({{"+bat", "-kc", "mallory@example.org"}});
    EXPECT_TRUE(Contains(revoked.out, ", revoked\n")) << revoked.out;
}

TEST(KeyCheck, NoMatchSaysSoAndFails)
{
    ProcessResult run = RunKwpgp({{"+bat", "-kc", "nobody@example.org"}});
    EXPECT_EQ(run.exitCode, 11);
    EXPECT_EQ(run.out, "No key on the key ring matches \"nobody@example.org\".\n");
}

// A user ID on the key ring is the sender's text: it is escaped in the
// listing too.
TEST(KeyCheck, ControlCharactersInAUserIdAreEscaped)
{
    ProcessResult run = RunKwpgp({{"+bat", "-kc", SharedRing().Home().Fingerprint(kNewlineImitator)}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "  user ID [ultimate] \"x\\x0aGood signature from user \\x22Alice Test")) << run.out;
    for (const std::string& line : Lines(run.out))
        EXPECT_NE(line.rfind("Good signature from", 0), 0u) << run.out;
}

// -ka on a ring of its own, so the shared ring stays as it is.
class KeyAdd : public ::testing::Test {
protected:
    e2e::GnupgHome home{"kwpgp-add", "no-auto-key-locate\n"};
    std::string KeyFile(const std::string& contents)
    {
        std::string path = home.Root() + "/keys.asc";
        WriteFile(path, contents);
        return path;
    }
};

TEST_F(KeyAdd, SaysWhichKeysWereAddedOrAlreadyThere)
{
    std::string file = KeyFile("Here is my key.\n\n" + SharedRing().Mail().gregKeyBlock);
    ProcessResult added = RunKwpgp({{"+bat", "-ka", file}, {}, {}, {}, {}, home.Home()});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_TRUE(Contains(added.out, " added: \"Greg Test <greg@example.org>\"\n")) << added.out;
    EXPECT_TRUE(Contains(added.out, "1 key in the file: 1 added, 0 changed, 0 already there, 0 not added.\n"))
        << added.out;
    EXPECT_TRUE(home.HasPublicKey("greg@example.org"));

    ProcessResult again = RunKwpgp({{"+bat", "-ka", file}, {}, {}, {}, {}, home.Home()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(Contains(again.out, " already on the key ring: \"Greg Test <greg@example.org>\"\n")) << again.out;
}

// A key file from a mail may hold a secret key too. GnuPG adds it with the
// public key, and the answer says so, once for each part; taking the same
// file again changes nothing, and no line may say otherwise.
TEST_F(KeyAdd, SaysWhenASecretKeyCameWithThePublicOne)
{
    e2e::GnupgHome sender{"kwpgp-sender", "no-auto-key-locate\n"};
    sender.GenerateKey("Sam Sender <sam@example.org>", "", "sign");
    std::string file = KeyFile(sender.Gpg({"--armor", "--export-secret-keys", "sam@example.org"}));

    ProcessResult added = RunKwpgp({{"+bat", "-ka", file}, {}, {}, {}, {}, home.Home()});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_TRUE(Contains(added.out, " added: \"Sam Sender <sam@example.org>\"\n")) << added.out;
    EXPECT_TRUE(Contains(added.out, " (secret key) added: \"Sam Sender <sam@example.org>\"\n")) << added.out;
    EXPECT_TRUE(Contains(added.out, "1 secret key in the file: 1 added, 0 already there.\n")) << added.out;

    ProcessResult again = RunKwpgp({{"+bat", "-ka", file}, {}, {}, {}, {}, home.Home()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_FALSE(Contains(again.out, "changed:")) << again.out;
    EXPECT_TRUE(Contains(again.out, " (secret key) already on the key ring: \"Sam Sender <sam@example.org>\"\n"))
        << again.out;
    EXPECT_TRUE(Contains(again.out, "1 secret key in the file: 0 added, 1 already there.\n")) << again.out;
}

// The primary keys' fingerprints from gpg's listing in colons: of the ring,
// or with --show-keys of a file.
std::set<std::string> ListedFingerprints(const std::string& listing)
{
    std::set<std::string> fingerprints;
    bool primary = false;
    for (const std::string& line : Lines(listing)) {
        if (primary && line.rfind("fpr:", 0) == 0)
            fingerprints.insert(line.substr(std::string("fpr:::::::::").size(), 40));
        primary = line.rfind("pub:", 0) == 0;
    }
    return fingerprints;
}

// GnuPG passes over a key without a user ID with a word for people alone
// ("new key but contains no user ID - skipped"); no status line names the
// key. Each is "not added" with that reason, the counts are what the ring
// gained, and a file whose keys did not all reach the ring fails. (Before,
// such keys were counted as changed, and a run that added nothing said 0.)
struct SkippedKeysCase {
    const char* name;
    std::size_t keysWithoutUserIds;
    bool withGreg;  // a whole key in the same file
    const char* countLine;
};

void PrintTo(const SkippedKeysCase& row, std::ostream* out)
{
    *out << row.name;
}

class KeyAddSkipped : public KeyAdd, public ::testing::WithParamInterface<SkippedKeysCase> {};

TEST_P(KeyAddSkipped, AreNotAddedWithGnupgsReason)
{
    const SkippedKeysCase& row = GetParam();
    std::string file = KeyFile(e2e::KeysWithoutUserIds(row.keysWithoutUserIds) +
                               (row.withGreg ? SharedRing().Mail().gregKeyBlock : ""));
    std::set<std::string> inFile = ListedFingerprints(home.Gpg({"--with-colons", "--show-keys", file}));
    ASSERT_EQ(inFile.size(), row.keysWithoutUserIds + (row.withGreg ? 1 : 0));
    std::set<std::string> before = ListedFingerprints(home.Gpg({"--with-colons", "--list-keys"}));

    ProcessResult run = RunKwpgp({{"+bat", "-ka", file}, {}, {}, {}, {}, home.Home()});
    EXPECT_EQ(run.exitCode, 11) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out, std::string("\n") + row.countLine + "\n")) << run.out;

    std::set<std::string> gained;
    for (const std::string& fingerprint : ListedFingerprints(home.Gpg({"--with-colons", "--list-keys"})))
        if (before.count(fingerprint) == 0)
            gained.insert(fingerprint);
    std::size_t skipped = 0;
    for (const std::string& fingerprint : inFile) {
        const std::string keyId = fingerprint.substr(24);
        if (gained.count(fingerprint) != 0) {
            EXPECT_TRUE(Contains(run.out, "Key 0x" + fingerprint + " added: \"Greg Test <greg@example.org>\"\n"))
                << run.out;
            continue;
        }
        ++skipped;
        EXPECT_TRUE(Contains(run.out, "Key 0x" + keyId + " not added: new key but contains no user ID - skipped\n"))
            << keyId << "\n"
            << run.out;
    }
    EXPECT_EQ(skipped, row.keysWithoutUserIds);
    EXPECT_EQ(gained.size(), row.withGreg ? 1u : 0u);
    EXPECT_FALSE(Contains(run.out, "changed:")) << run.out;
    EXPECT_EQ(Lines(run.out).size(), inFile.size() + 1) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Kwpgp, KeyAddSkipped,
    ::testing::Values(SkippedKeysCase{"OnlyKeysWithoutUserIds", 40, false,
                                      "40 keys in the file: 0 added, 0 changed, 0 already there, 40 not added."},
                      SkippedKeysCase{"AKeyAmongKeysWithoutUserIds", 30, true,
                                      "31 keys in the file: 1 added, 0 changed, 0 already there, 30 not added."}),
    [](const ::testing::TestParamInfo<SkippedKeysCase>& info) { return std::string(info.param.name); });

// GnuPG's messages for people go to a log file of its own: the keys that it
// passed over are still counted and said, with what its counts say of them.
TEST_F(KeyAdd, KeysPassedOverWithoutAWordAreCountedAsNotAdded)
{
    WriteFile(home.Home() + "/gpg.conf", "no-auto-key-locate\nlog-file " + home.Root() + "/gpg.log\n");
    ProcessResult run = RunKwpgp({{"+bat", "-ka", KeyFile(e2e::KeysWithoutUserIds(3))}, {}, {}, {}, {}, home.Home()});
    EXPECT_EQ(run.exitCode, 11) << run.err;
    EXPECT_EQ(run.out, "3 keys not added that GnuPG gave no reason of its own for (it counts 3 without a user ID).\n"
                       "3 keys in the file: 0 added, 0 changed, 0 already there, 3 not added.\n");
}

TEST_F(KeyAdd, AFileWithoutKeysOrNoFileFails)
{
    ProcessResult empty = RunKwpgp({{"+bat", "-ka", KeyFile("no key here\n")}, {}, {}, {}, {}, home.Home()});
    EXPECT_EQ(empty.exitCode, 11);
    EXPECT_EQ(empty.out, "No keys found in the file.\n");

    ProcessResult missing = RunKwpgp({{"+bat", "-ka", home.Root() + "/none.asc"}, {}, {}, {}, {}, home.Home()});
    EXPECT_EQ(missing.exitCode, 11);
    EXPECT_TRUE(Contains(missing.err, "none.asc\": No such file or directory")) << missing.err;
}

// A refused command line runs nothing: no output, the input not read.
TEST(CommandLine, AMalformedOneIsRefusedWithTheUsage)
{
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"+bat"},
                                               {"+bat", "-x"},
                                               {"+bat", "-fe", "alice"},
                                               {"+bat", "-fea"},
                                               {"+bat", "-f", "alice"},
                                               {"+bat", "-fea", "alice", "-f"},
                                               {"+bat", "-kc"},
                                               {"+bat", "-kc", "a", "b"},
                                               {"+bat", "-f", "-fea", "a"},
                                               {"+bat", "-ka"},
                                               {"+bat", "+bat", "-f"},
                                               {"+bat", "-fea", "a\nb"}}) {
        ProcessResult run = RunKwpgp({arguments, SharedRing().Mail().encryptedToAlice, kAlicePassphrase});
        EXPECT_EQ(run.exitCode, 11) << ::testing::PrintToString(arguments);
        EXPECT_EQ(run.out, "") << ::testing::PrintToString(arguments);
        EXPECT_EQ(run.err.rfind("kwpgp: ", 0), 0u) << run.err;
        EXPECT_TRUE(Contains(run.err, "\nusage: kwpgp [+bat] -f |")) << run.err;
        ExpectOrderlyMessages(run.err, {});
    }
}

// Descriptor 0 closed: GPGME's own pipes to gpg would take its place, and
// the commands that read their input from it would read from gpg.
TEST(CommandLine, AClosedStandardInputFailsTheCommandsThatReadIt)
{
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"+bat", "-f"},
                                               {"+bat", "-fea", "alice@example.org"},
                                               {"+bat", "-fsta"},
                                               {"+bat", "-feas", "alice@example.org"}}) {
        KwpgpRun closed{arguments, {}, kAlicePassphrase};
        closed.closeStandardInput = true;
        ProcessResult run = RunKwpgp(closed);
        EXPECT_EQ(run.exitCode, 11) << ::testing::PrintToString(arguments) << run.err;
        EXPECT_EQ(run.out, "") << ::testing::PrintToString(arguments);
        EXPECT_TRUE(Contains(run.err, "kwpgp: cannot read the input: standard input is closed")) << run.err;
    }
    KwpgpRun check{{"+bat", "-kc", "carol@example.org"}};
    check.closeStandardInput = true;
    ProcessResult run = RunKwpgp(check);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\n1 key matches.\n")) << run.out;
}

}  // namespace
}  // namespace kwpgp_test
