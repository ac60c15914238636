// Splitting a DOS command tail into arguments, as the DOS run-time start-up
// does: blanks and tabs separate; a double quote opens or closes a quoted
// stretch in which blanks and tabs belong to the argument; the quotes
// themselves are dropped. A backslash is an ordinary character. Windows
// starts its programs with the same tail, so the Windows layer splits by
// these rules too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pgpkw::dos {

// The longest command tail DOS carries for a program, after its leading blank.
inline constexpr std::size_t kMaxCommandTail = 124;

std::vector<std::string> SplitCommandTail(std::string_view tail);

}  // namespace pgpkw::dos
