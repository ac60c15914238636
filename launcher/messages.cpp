// Formatting and writing the launcher's messages.
#include "messages.h"

#include "dos/errors.h"
#include "dos/handles.h"

#include <cstdio>
#include <cstring>

namespace pgpkw::launcher {

namespace {

constexpr std::size_t kMessageSize = 256;

}  // namespace

void PrintText(const char* text)
{
    (void)dos::Write(dos::kStandardError, text, std::strlen(text));
}

void PrintFailure(const char* name, int errorNumber)
{
    // A message longer than the buffer is cut to fit, line break and all;
    // the name can be a path of 259 characters.
    char message[kMessageSize];
    std::snprintf(message, sizeof message, "%s: %s\n\a", name, dos::ErrorText(errorNumber));
    PrintText(message);
}

}  // namespace pgpkw::launcher
