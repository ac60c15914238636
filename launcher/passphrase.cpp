// The pass phrase channel.
//
// The library does not put the pass phrase on the launcher's command line,
// where every user of the system could read it. It starts the launcher with
// the variable PGPKWPASS in its environment instead, which only the process's
// owner can read. The variable's value is exactly what would have followed
// the job file's name on the command line: a double quote, the pass phrase,
// a double quote. It is split by the same rules as a command tail, and the
// first argument that comes out is the pass phrase; so a pass phrase that
// holds a double quote arrives as it would have through a command line.
// PGPKWPASS is wiped and taken out of the environment before the program
// starts, which gets the pass phrase in PGPPASS only; every copy that the
// launcher made is wiped once the program has ended.
#include "passphrase.h"

#include "cmdtail.h"
#include "dos/environment.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pgpkw::launcher {

namespace {

void WipeStrings(std::vector<std::string>& strings)
{
    for (std::string& text : strings)
        ::explicit_bzero(text.data(), text.size());
}

}  // namespace

void PassPhraseEntry::Install()
{
    char* value = dos::GetEnvironment(kPassPhraseVariable);
    if (!value)
        return;
    // DOS puts a blank in front of the command tail; it changes nothing in
    // the split, so the value is split as it is.
    std::vector<std::string> arguments = SplitCommandTail(value);
    // The value lies in this process's environment block, which stays
    // readable (to the owner) in /proc after the variable is removed.
    ::explicit_bzero(value, std::strlen(value));
    (void)dos::RemoveEnvironment(kPassPhraseVariable);

    if (!arguments.empty()) {
        // The entry is cut to the buffer, as designed: 119 characters of
        // pass phrase at most.
        std::snprintf(m_entry, sizeof m_entry, "PGPPASS=%s", arguments.front().c_str());
        m_installed = dos::PutEnvironment(m_entry).Ok();
    }
    WipeStrings(arguments);
}

void PassPhraseEntry::Wipe()
{
    if (m_installed)
        (void)dos::RemoveEnvironment("PGPPASS");
    m_installed = false;
    ::explicit_bzero(m_entry, sizeof m_entry);
}

}  // namespace pgpkw::launcher
