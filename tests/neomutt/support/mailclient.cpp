// The mail client under tmux.
#include "mailclient.h"

#include "e2e/support/keyring.h"
#include "mailbox.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <unistd.h>

namespace mail {

namespace {

using host::ScreenHolds;
using Lines = std::vector<std::string>;

constexpr auto kSendPatience = std::chrono::seconds(30);

}  // namespace

void PrintTo(const MailClient* client, std::ostream* out)
{
    *out << client->name;
}

const MailClient& Neomutt()
{
    static const MailClient client = {"neomutt", "/etc/neomuttrc", PGPKW_SOURCE_DIR "/contrib/neomuttrc"};
    return client;
}

const MailClient& Mutt()
{
    static const MailClient client = {"mutt", "/etc/Muttrc", PGPKW_SOURCE_DIR "/contrib/muttrc"};
    return client;
}

ClientSession::ClientSession(const MailClient& client) : m_client(client)
{
    m_scratch.emplace("kwmail");
    m_root = m_scratch->Path();
    for (const char* folder : {"tmpdir", "windows", "client-tmp"})
        m_scratch->MakeDirectory(folder);
    MakeMaildir(m_root + "/mail");
    // The stand-in for sendmail keeps the mail; it appears whole.
    m_scratch->Write(
        "sendmail", "#!/bin/sh\ncat >\"" + Sent() + ".part\" && mv \"" + Sent() + ".part\" \"" + Sent() + "\"\n", 0755);
    // The editor adds the text of the test's choosing to the mail.
    m_scratch->Write("editor", "#!/bin/sh\ncat \"$0.text\" >>\"$1\"\n", 0755);
    // The user's own settings: where the mail is, who she is, and PGPKW's.
    const std::string settings[] = {
        "set folder=" + m_root + "/mail",
        "set spoolfile=" + m_root + "/mail",
        "set mbox_type=Maildir",
        "set tmpdir=" + m_root + "/client-tmp",
        "set from=\"" + std::string(e2e::kAlice) + "\"",
        "set pgp_default_key=\"0x" + Fingerprint(e2e::kAlice).substr(24) + "\"",
        "set sendmail=\"" + m_root + "/sendmail\"",
        "set editor=\"" + m_root + "/editor\"",
        "set record=\"\"",
        "set sort=date",
        "unset wait_key",
        // A reply goes to the sender and quotes the mail without asking.
        "set fast_reply",
        "set include=yes",
        "source " + m_client.pgpkwRc,
    };
    std::string muttrc;
    for (const std::string& line : settings)
        muttrc += line + "\n";
    m_scratch->Write("muttrc", muttrc);
    m_terminal = std::make_unique<host::Terminal>(m_root);
}

ClientSession::~ClientSession()
{
    m_terminal.reset();
    m_scratch.reset();
}

void ClientSession::Start()
{
    std::string program = pgpkw::test::FindOnPath(m_client.name);
    ASSERT_FALSE(program.empty()) << "these tests need " << m_client.name << " (scripts/setup installs it)";
    ASSERT_TRUE(pgpkw::test::FileExists(m_client.systemRc)) << m_client.systemRc;
    std::vector<std::string> environment = {
        "HOME=" + m_root,
        "PATH=" PGPKW_BIN_DIR ":/usr/bin:/bin",
        "GNUPGHOME=" + e2e::SharedKeyRing().Home(),
        // No TEMP or TMP, as Linux sets neither: kwhost makes its own temp
        // folder in TMPDIR.
        "TMPDIR=" + m_root + "/tmpdir",
        "WINDIR=" + m_root + "/windows",
        "LANG=C.UTF-8",
    };
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    // Not -n: the system-wide file is read first, as for every user.
    Screen().Start({program, "-F", m_root + "/muttrc"}, environment);
    ASSERT_TRUE(ExpectOnScreen(Mails().front().subject));
}

std::string ClientSession::ScreenText()
{
    std::string text;
    for (const std::string& line : Screen().Lines())
        text += line + "\n";
    return text;
}

bool ClientSession::OnScreen(const std::string& text)
{
    return ScreenHolds(Screen().Lines(), text);
}

bool ClientSession::ExpectOnScreen(const std::string& text)
{
    Lines lines = Screen().WaitForText(text);
    bool found = ScreenHolds(lines, text);
    std::string screen;
    for (const std::string& line : lines)
        screen += line + "\n";
    EXPECT_TRUE(found) << "not on the screen: " << text << "\n" << screen;
    return found;
}

void ClientSession::OpenMail(int number, bool asksForPassphrase)
{
    // A number jumps to the mail, Enter shows it.
    Screen().Type(std::to_string(number));
    Screen().Press("Enter");
    Screen().Press("Enter");
    if (asksForPassphrase && ExpectOnScreen("Enter PGP passphrase:")) {
        Screen().Type(e2e::kAlicePassphrase);
        Screen().Press("Enter");
    }
    ExpectOnScreen(" " + std::to_string(number) + "/" + std::to_string(Mails().size()) + ": ");
}

void ClientSession::ExtractKeys()
{
    constexpr char kPressAnyKey[] = "Press any key to continue";
    constexpr char kReportsOk[] = "[   OK   ]";
    Screen().Press("C-k");
    Lines lines = Screen().WaitFor(
        [&](const Lines& shown) { return ScreenHolds(shown, kReportsOk) || ScreenHolds(shown, kPressAnyKey); });
    if (ScreenHolds(lines, kReportsOk)) {
        Screen().Press("Enter");
        Screen().WaitFor([&](const Lines& shown) { return !ScreenHolds(shown, kReportsOk); });
    }
    if (ExpectOnScreen(kPressAnyKey))
        Screen().Press("Enter");
}

char ClientSession::CryptoFlag()
{
    // The pager's status line begins "-%Z-", and %Z's second letter is the
    // crypto flag.
    for (const std::string& line : Screen().Lines())
        if (line.size() > 5 && line[0] == '-' && line[4] == '-' &&
            line.find("/" + std::to_string(Mails().size()) + ": ") != std::string::npos)
            return line[2];
    ADD_FAILURE() << "no pager status line on the screen:\n" << ScreenText();
    return '?';
}

void ClientSession::Compose(const std::string& to, const std::string& subject, const std::string& text)
{
    pgpkw::test::WriteFile(m_root + "/editor.text", text + "\n");
    Screen().Press("m");
    ExpectOnScreen("To:");
    Screen().Type(to);
    Screen().Press("Enter");
    ExpectOnScreen("Subject:");
    Screen().Type(subject);
    Screen().Press("Enter");
    ExpectOnScreen("Security: ");
}

void ClientSession::Reply(const std::string& text)
{
    pgpkw::test::WriteFile(m_root + "/editor.text", text + "\n");
    Screen().Press("r");
    ExpectOnScreen("Security: ");
}

void ClientSession::ChooseSecurity(const std::string& letter)
{
    Screen().Press("p");
    ExpectOnScreen("(c)lear");
    Screen().Press(letter);
}

std::string ClientSession::Send()
{
    // What the client asks on the way, and the answer to each. A key menu
    // is told apart by the recipient's address in its title; each is
    // answered once. Any other question is not answered twice in a row: the pass
    // phrase prompt stays on show while the typed stars fill it.
    struct Question {
        const char* text;
        std::function<void()> answer;
    };
    const std::vector<Question> questions = {
        {"Enter PGP passphrase:",
         [this] {
             Screen().Type(e2e::kAlicePassphrase);
             Screen().Press("Enter");
         }},
        {"really want to use the key?", [this] { Screen().Press("y"); }},
        {"PGP keys matching", [this] { Screen().Press("Enter"); }},
        // mutt asks this when it finds the body file newer than it noted
        // after the editor (seen under load); a new look at the encoding
        // leaves the text as it is.
        {"modified. Update encoding for", [this] { Screen().Press("y"); }},
    };
    const std::size_t keyMenu = 2;
    std::string lastAnswered;
    std::set<std::string> answeredMenus;
    // The question on show that is to be answered, as its index and the
    // text that tells it apart; none when there is none.
    auto Asked = [&](const Lines& lines) -> std::optional<std::pair<std::size_t, std::string>> {
        for (std::size_t index = 0; index < questions.size(); ++index)
            for (const std::string& line : lines)
                if (std::size_t at = line.find(questions[index].text); at != std::string::npos) {
                    // A key menu's line up to the recipient's address, once
                    // it is drawn whole.
                    std::size_t addressEnd = line.find('>', at);
                    if (index == keyMenu && addressEnd == std::string::npos)
                        break;
                    std::string identity =
                        index == keyMenu ? line.substr(at, addressEnd + 1 - at) : questions[index].text;
                    if (identity == lastAnswered || answeredMenus.contains(identity))
                        break;
                    return std::make_pair(index, identity);
                }
        return std::nullopt;
    };
    Screen().Press("y");
    auto deadline = std::chrono::steady_clock::now() + kSendPatience;
    while (!pgpkw::test::FileExists(Sent()) && std::chrono::steady_clock::now() < deadline) {
        Lines lines = Screen().WaitFor(
            [&](const Lines& shown) { return Asked(shown).has_value() || pgpkw::test::FileExists(Sent()); });
        std::optional<std::pair<std::size_t, std::string>> asked = Asked(lines);
        if (!asked)
            continue;
        questions[asked->first].answer();
        lastAnswered = asked->second;
        if (asked->first == keyMenu)
            answeredMenus.insert(asked->second);
    }
    std::string sent = pgpkw::test::ReadFile(Sent());
    EXPECT_FALSE(sent.empty()) << "nothing was sent; the screen:\n" << ScreenText();
    return sent;
}

std::vector<std::string> ClientSession::LeftInTemp() const
{
    // kwhost's folder in TMPDIR, pgpkw-UID, and whatever else is there.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root + "/tmpdir"))
        if (!entry.is_directory() || entry.path().filename() != "pgpkw-" + std::to_string(::getuid()))
            left.push_back(entry.path().string());
    return left;
}

}  // namespace mail
