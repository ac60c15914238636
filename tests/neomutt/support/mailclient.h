// A terminal mail client as a user has it, for the mail-client tests:
// Debian's neomutt or mutt under tmux, its system-wide settings in force
// (/etc/neomuttrc, /etc/Muttrc, with Debian's gpg.rc), the user's own file
// sourcing PGPKW's settings from contrib/, kwhost and kwpgp of this build on
// the PATH, Alice's key ring, and the Maildir of mailbox.h, with neither
// TEMP nor TMP set. Sent mail goes to a stand-in for sendmail, which keeps
// it.
#pragma once

#include "host/support/terminal.h"
#include "support/scratch_dir.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mail {

struct MailClient {
    std::string name;      // "neomutt" or "mutt", the program's name
    std::string systemRc;  // the system-wide file that it reads
    std::string pgpkwRc;   // the file of contrib/ for it
};

// For test names and messages.
void PrintTo(const MailClient* client, std::ostream* out);

const MailClient& Neomutt();
const MailClient& Mutt();

class ClientSession {
public:
    explicit ClientSession(const MailClient& client);
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;
    ~ClientSession();

    // Starts the client on the Maildir; returns when its index is on show.
    void Start();
    host::Terminal& Screen() { return *m_terminal; }

    // Waits for the text on the screen (10 s at most); false, with the
    // screen in the test's failure, when it does not come.
    bool ExpectOnScreen(const std::string& text);
    bool OnScreen(const std::string& text);
    std::string ScreenText();

    // Opens the mail of this number from the index, and types Alice's pass
    // phrase when the client asks for it.
    void OpenMail(int number, bool asksForPassphrase);
    // ^K (extract-keys) on the mail on show, or on the attachment that the
    // attachment menu has chosen: OK on the key dialog's report, which shows
    // on the terminal, and a key at the client's "Press any key to
    // continue".
    void ExtractKeys();
    // The crypto flag of the shown mail in the pager's status line ('S' a
    // good signature, 's' signed, 'P' encrypted, 'K' a key, ' ' none).
    char CryptoFlag();

    // A new mail to `to` with `subject` (the editor writes `text`), in the
    // compose menu.
    void Compose(const std::string& to, const std::string& subject, const std::string& text);
    // A reply to the mail on show, the mail quoted and `text` behind it, in
    // the compose menu.
    void Reply(const std::string& text);
    // Chooses in the compose menu's PGP menu by its letter.
    void ChooseSecurity(const std::string& letter);
    // Sends from the compose menu: picks each recipient's key as the client
    // asks, types the pass phrase when asked, and waits until the stand-in
    // sendmail has the mail; the mail as sent.
    std::string Send();

    // The files that kwhost left in its temp folder (in TMPDIR), which
    // should be none.
    std::vector<std::string> LeftInTemp() const;

private:
    std::string Sent() const { return m_root + "/sent"; }

    const MailClient& m_client;
    std::optional<pgpkw::test::ScratchDir> m_scratch;
    std::string m_root;
    std::unique_ptr<host::Terminal> m_terminal;
};

}  // namespace mail
