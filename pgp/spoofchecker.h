// ICU's spoof checker, as the look-alike check of user IDs needs it. ICU is
// loaded the first time a check is asked for, not at every start: most user
// IDs are plain ASCII and need no check, and ICU with its C++ run time costs
// about 2 ms to load, which every PGP run would pay.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pgpkw::kwpgp {

class SpoofChecker {
public:
    // The process's checker; none when ICU cannot be loaded or set up.
    static const SpoofChecker* Get();

    // Whether ICU finds fault with the UTF-8 text: scripts mixed beyond
    // Latin with one other (not Cyrillic or Greek), invisible characters,
    // or digits of more than one system. True when it cannot tell.
    bool FindsFault(std::string_view text) const;
    // ICU's skeleton of the text: each character as the one it is taken
    // for. None when ICU cannot make it.
    std::optional<std::string> Skeleton(std::string_view text) const;

    struct Functions;

private:
    explicit SpoofChecker(const Functions* icu, void* checker) : m_icu(icu), m_checker(checker) {}

    const Functions* m_icu;
    void* m_checker;
};

}  // namespace pgpkw::kwpgp
