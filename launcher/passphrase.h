// Taking the pass phrase over from the library and handing it on to the
// program.
#pragma once

#include "dos/handles.h"
#include "jobfile.h"
#include "posix/secret.h"

#include <cstddef>

namespace pgpkw::launcher {

// The pass phrase for one run of the program.
class PassPhrase {
public:
    PassPhrase() = default;
    PassPhrase(const PassPhrase&) = delete;
    PassPhrase& operator=(const PassPhrase&) = delete;
    ~PassPhrase() { Wipe(); }

    // Reads the pass phrase from the pipe named by PGPKWPASSFD, closes it and
    // takes PGPKWPASSFD and PGPKWPASSTO out of the environment. The pipe holds
    // a command tail; its first argument, cut to 119 characters, is the pass
    // phrase. Without the variable, or with nothing on the pipe, there is
    // none.
    void Receive();

    // Hands the pass phrase to the program the way PGPKWPASSTO said: on a pipe
    // whose read end is returned, to be given to the program as its handle
    // dos::kHandOverHandle, with PGPPASSFD naming it (and PGPPASS out of the
    // environment); or as "PGPPASS=" and the pass phrase in the environment.
    // Returns -1 when nothing is to be handed over; without a pass phrase
    // PGPPASS stays as inherited.
    int Install();

    // Takes what Install put into the environment out again, closes the pipe
    // and wipes every copy.
    void Wipe();

private:
    // "PGPPASS=" and the pass phrase, cut to 127 characters in all.
    static constexpr std::size_t kEntrySize = 128;
    static constexpr char kEntryPrefix[] = "PGPPASS=";

    posix::SecretBuffer<kEntrySize> m_entry;
    bool m_received = false;
    bool m_toDescriptor = false;
    bool m_installed = false;
    dos::UniqueHandle m_pipe;
};

}  // namespace pgpkw::launcher
