// Small checks on texts that tests read back.
#pragma once

#include <string>

namespace pgpkw::test {

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace pgpkw::test
