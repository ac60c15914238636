// Error texts in the DOS run-time's words.
#include "dos/errors.h"

#include <cerrno>
#include <cstring>

namespace pgpkw::dos {

namespace {

struct Wording {
    int errorNumber;
    const char* text;
};

// The errors that DOS programs report and that the host words differently.
constexpr Wording kDosWordings[] = {
    {E2BIG, "Arg list too long"},
    {ENOMEM, "Not enough memory"},
};

}  // namespace

const char* ErrorText(int errorNumber)
{
    for (const Wording& wording : kDosWordings)
        if (wording.errorNumber == errorNumber)
            return wording.text;
    return std::strerror(errorNumber);
}

}  // namespace pgpkw::dos
