// Reading mail: each kind of PGP mail that a user meets, opened in the mail
// client as Debian installs it with PGPKW's settings, shows the status that
// it should (the client's message, its crypto flag, PGP's verdict among PGP's
// output, not in the text), and ^K adds a mailed key to the ring.
#include "e2e/support/keyring.h"
#include "support/mailbox.h"
#include "support/mailclient.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using mail::Kind;

constexpr char kVerified[] = "PGP signature successfully verified";
constexpr char kNotVerified[] = "PGP signature could NOT be verified";
constexpr char kDecrypted[] = "PGP message successfully decrypted";
// The beginnings of kwpgp's verdict lines; the rest names the key.
constexpr char kGood[] = "Good signature from user ";
constexpr char kBad[] = "WARNING: Bad signature from user";
constexpr char kNoKey[] = "WARNING: Can't find the right public key";
constexpr char kEndOfPgpOutput[] = "[-- End of PGP output --]";

struct Row {
    const char* name;
    Kind kind;
    bool asksForPassphrase;
    const char* status;                  // the client's message about the mail
    char flag;                           // its crypto flag
    std::optional<const char*> verdict;  // PGP's verdict line, among PGP's output
};

const Row kRows[] = {
    {"InlineEncrypted", Kind::InlineEncrypted, true, kDecrypted, 'P', std::nullopt},
    {"InlineSignedGood", Kind::InlineSignedGood, false, kVerified, 'S', kGood},
    {"InlineSignedBad", Kind::InlineSignedBad, false, kNotVerified, 's', kBad},
    {"InlineSignedUnknownKey", Kind::InlineSignedUnknown, false, kNotVerified, 's', kNoKey},
    {"InlineSignedEncrypted", Kind::InlineSignedEncrypted, true, kVerified, 'S', kGood},
    {"MimeEncrypted", Kind::MimeEncrypted, true, kDecrypted, 'P', std::nullopt},
    {"MimeSignedGood", Kind::MimeSignedGood, false, kVerified, 'S', kGood},
    {"MimeSignedBad", Kind::MimeSignedBad, false, kNotVerified, 's', kBad},
    {"MimeSignedUnknownKey", Kind::MimeSignedUnknown, false, kNotVerified, 's', kNoKey},
    {"MimeSignedEncryptedGood", Kind::MimeSignedEncryptedGood, true, kVerified, 'S', kGood},
    {"MimeSignedEncryptedUnknownKey", Kind::MimeSignedEncryptedUnknown, true, kDecrypted, 'P', kNoKey},
};

struct Case {
    const mail::MailClient* client;
    Row row;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const Row& row : kRows) {
        cases.push_back({&mail::Neomutt(), row});
        cases.push_back({&mail::Mutt(), row});
    }
    return cases;
}

std::string Name(const Case& value)
{
    return value.client->name + "_" + value.row.name;
}

void PrintTo(const Case& value, std::ostream* out)
{
    *out << Name(value);
}

class Reading : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        m_session.emplace(*GetParam().client);
        m_session->Start();
    }
    void TearDown() override
    {
        EXPECT_TRUE(m_session->LeftInTemp().empty())
            << "left in kwhost's temp folder: " << ::testing::PrintToString(m_session->LeftInTemp());
        m_session.reset();
    }
    mail::ClientSession& Session() { return *m_session; }

private:
    std::optional<mail::ClientSession> m_session;
};

TEST_P(Reading, ShowsTheMailsStatus)
{
    const Row& row = GetParam().row;
    const mail::Mail& mail = mail::MailOf(row.kind);
    Session().OpenMail(mail::NumberOf(row.kind), row.asksForPassphrase);
    ASSERT_TRUE(Session().ExpectOnScreen(mail.text));
    EXPECT_TRUE(Session().ExpectOnScreen(row.status));
    EXPECT_EQ(Session().CryptoFlag(), row.flag) << Session().ScreenText();
    std::vector<std::string> lines = Session().Screen().Lines();
    int textRow = host::Find(lines, mail.text).first;
    if (row.verdict) {
        // Among PGP's output, above the text, so that a reply does not
        // quote it.
        int verdictRow = host::Find(lines, *row.verdict).first;
        int endOfOutputRow = host::Find(lines, kEndOfPgpOutput).first;
        EXPECT_GE(verdictRow, 0) << Session().ScreenText();
        EXPECT_LT(verdictRow, endOfOutputRow) << Session().ScreenText();
        EXPECT_LT(endOfOutputRow, textRow) << Session().ScreenText();
    }
    for (const char* other : {kVerified, kNotVerified, kDecrypted}) {
        if (std::string(other) != row.status) {
            EXPECT_FALSE(Session().OnScreen(other)) << Session().ScreenText();
        }
    }
    int advisoryRow = host::Find(lines, "-----BEGIN PGPKW SIGNATURE ADVISORY-----").first;
    EXPECT_TRUE(advisoryRow < textRow) << "the advisory stands in the text:\n" << Session().ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Mail, Reading, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return Name(info.param); });

// A key block, in the text or attached: shown as a key, and ^K
// (extract-keys) adds it with the key dialog.
struct KeyCase {
    const mail::MailClient* client;
    Kind kind;
    const char* name;
};

void PrintTo(const KeyCase& value, std::ostream* out)
{
    *out << value.name;
}

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, ExtractKeysAddsTheMailedKey)
{
    if (e2e::SharedKeyRing().HasPublicKey(mail::kCarolAddress))
        e2e::SharedKeyRing().DeleteKey(mail::kCarolAddress);
    mail::ClientSession session(*GetParam().client);
    session.Start();
    session.OpenMail(mail::NumberOf(GetParam().kind), false);
    ASSERT_TRUE(session.ExpectOnScreen(mail::MailOf(GetParam().kind).text));
    EXPECT_EQ(session.CryptoFlag(), 'K') << session.ScreenText();
    session.ExtractKeys();
    EXPECT_TRUE(e2e::SharedKeyRing().HasPublicKey(mail::kCarolAddress)) << session.ScreenText();
    session.Screen().Press("Enter");
    EXPECT_TRUE(session.LeftInTemp().empty()) << ::testing::PrintToString(session.LeftInTemp());
}

INSTANTIATE_TEST_SUITE_P(Mail, Keys,
                         ::testing::Values(KeyCase{&mail::Neomutt(), Kind::KeyInText, "neomutt_InText"},
                                           KeyCase{&mail::Neomutt(), Kind::KeyAttached, "neomutt_Attached"},
                                           KeyCase{&mail::Mutt(), Kind::KeyInText, "mutt_InText"},
                                           KeyCase{&mail::Mutt(), Kind::KeyAttached, "mutt_Attached"}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
