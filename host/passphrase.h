// The user's pass phrase for sign and decrypt: read from a descriptor the
// caller names, from the terminal without echo, or in a window of the
// desktop; never from the command line. It lives in one fixed buffer that is wiped when the call is done.
#pragma once

#include "posix/secret.h"

#include <csignal>
#include <cstddef>
#include <string>

namespace kwhost {

class Passphrase {
public:
    // The longest pass phrase taken; a longer one is refused, not cut.
    static constexpr std::size_t kMaxLength = 1023;

    const char* Text() const { return m_text.Text(); }
    // Overwrites every byte, in a way the compiler may not drop.
    void Wipe() { m_text.Wipe(); }

    // Each returns an empty text on success, else what went wrong.
    // One line from `fd` (the line end is not part of it); reads byte by byte,
    // so nothing behind the line is taken from the descriptor.
    std::string ReadFromDescriptor(int fd);
    // Asks on the controlling terminal, with echo off while the user types;
    // after a stop (Ctrl-Z) and the continue, asks anew.
    std::string ReadFromTerminal(const char* prompt);
    // Asks in a window on the desktop (libkwhostgui.so from `folder`);
    // `cancelled` tells a Cancel from a failure.
    std::string ReadFromWindow(const std::string& folder, const char* userId, bool& cancelled);

private:
    // Reads one line from `fd` into m_text. `source` names it in messages.
    // A read interrupted by a signal goes on, unless `interrupted` is set.
    std::string ReadLine(int fd, const std::string& source, const volatile sig_atomic_t* interrupted = nullptr);

    pgpkw::posix::SecretBuffer<kMaxLength + 1> m_text;
};

}  // namespace kwhost
