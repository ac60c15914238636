// Reading the pass phrase from PGPPASSFD or PGPPASS.
#include "passphrase.h"

#include "posix/io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

constexpr char kDescriptorVariable[] = "PGPPASSFD";
constexpr char kValueVariable[] = "PGPPASS";

// A descriptor number: decimal digits only, no sign, no blanks.
bool ParseDescriptor(const char* text, int& descriptor)
{
    if (*text == '\0')
        return false;
    long value = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9')
            return false;
        value = value * 10 + (*digit - '0');
        if (value > INT_MAX)
            return false;
    }
    descriptor = static_cast<int>(value);
    return true;
}

}  // namespace

void Passphrase::DropFromEnvironment()
{
    if (char* value = std::getenv(kValueVariable)) {
        posix::WipeBytes({value, std::strlen(value)});
        ::unsetenv(kValueVariable);
    }
}

bool Passphrase::Store(std::string_view text, std::string& error)
{
    if (text.size() > kCapacity) {
        error = "the pass phrase is too long";
        return false;
    }
    std::memcpy(m_buffer.Text(), text.data(), text.size());
    m_length = text.size();
    m_present = true;
    return true;
}

// Byte by byte up to the line feed, so that nothing behind the line is taken
// (PGPPASSFD=0 puts the pass phrase in front of the message on standard
// input). A carriage return before the line feed is not part of it.
bool Passphrase::ReadLine(int descriptor, std::string& error)
{
    std::size_t length = 0;
    for (;;) {
        char byte;
        ssize_t got = posix::ReadOnce(descriptor, &byte, 1);
        if (got < 0) {
            error = std::string("cannot read the pass phrase from PGPPASSFD: ") + std::strerror(errno);
            return false;
        }
        if (got == 0 || byte == '\n')
            break;
        if (length == kCapacity) {
            error = "the pass phrase from PGPPASSFD is too long";
            return false;
        }
        m_buffer.Text()[length++] = byte;
    }
    if (length > 0 && m_buffer.Text()[length - 1] == '\r')
        m_buffer.Text()[--length] = '\0';
    m_length = length;
    m_present = true;
    return true;
}

bool Passphrase::Obtain(std::string& error)
{
    bool obtained = true;
    if (const char* descriptorText = std::getenv(kDescriptorVariable)) {
        int descriptor = -1;
        if (!ParseDescriptor(descriptorText, descriptor)) {
            error = "PGPPASSFD is not a descriptor number";
            obtained = false;
        } else {
            obtained = ReadLine(descriptor, error);
            if (descriptor > STDERR_FILENO)
                ::close(descriptor);  // no child needs it
        }
    } else if (const char* value = std::getenv(kValueVariable)) {
        obtained = Store(value, error);
    }
    DropFromEnvironment();
    if (!obtained)
        Wipe();
    return obtained;
}

void Passphrase::Wipe()
{
    m_buffer.Wipe();
    m_length = 0;
    m_present = false;
}

}  // namespace pgpkw::kwpgp
