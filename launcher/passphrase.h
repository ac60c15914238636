// Handing the pass phrase to the program in PGPPASS.
#pragma once

#include "jobfile.h"

#include <cstddef>

namespace pgpkw::launcher {

// The PGPPASS entry of the environment, for one run of the program.
class PassPhraseEntry {
public:
    PassPhraseEntry() = default;
    PassPhraseEntry(const PassPhraseEntry&) = delete;
    PassPhraseEntry& operator=(const PassPhraseEntry&) = delete;
    ~PassPhraseEntry() { Wipe(); }

    // Takes the pass phrase out of PGPKWPASS, which leaves the environment,
    // and puts "PGPPASS=" and the pass phrase into it, cut to 127 characters
    // in all. Without a pass phrase, PGPPASS stays as inherited.
    void Install();

    // Takes the entry out of the environment again and wipes it.
    void Wipe();

private:
    static constexpr std::size_t kEntrySize = 128;

    char m_entry[kEntrySize] = {};
    bool m_installed = false;
};

}  // namespace pgpkw::launcher
