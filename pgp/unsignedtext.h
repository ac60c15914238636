// How much of kwpgp's input lies outside its PGP blocks: text in front of a
// clear-signed or armoured message, between two, or behind the last, that
// no signature covers. Blank lines (blanks, tabs and CRs only) do not count,
// as a mail puts them around a block. It reads the input in pieces, as it
// streams past.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pgpkw::kwpgp {

class UnsignedText {
public:
    void Feed(std::string_view bytes);
    // The bytes outside the blocks, the last line's included.
    std::size_t Bytes() const;

private:
    enum class Place { Outside, InSignedMessage, InMessage };

    void EndLine();
    bool LineBegins(std::string_view marker) const;

    Place m_place = Place::Outside;
    std::string m_lineStart;  // the first bytes of the current line, enough for a marker
    std::size_t m_lineLength = 0;
    bool m_lineBlank = true;
    std::size_t m_outside = 0;
};

}  // namespace pgpkw::kwpgp
