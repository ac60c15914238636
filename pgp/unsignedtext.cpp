// Counting the input outside its PGP blocks, line by line.
#include "unsignedtext.h"

#include <algorithm>
#include <cstring>

namespace pgpkw::kwpgp {

namespace {

constexpr std::string_view kSignedMessageStart = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view kSignatureEnd = "-----END PGP SIGNATURE-----";
constexpr std::string_view kMessageStart = "-----BEGIN PGP MESSAGE-----";
constexpr std::string_view kMessageEnd = "-----END PGP MESSAGE-----";
constexpr std::size_t kLongestMarker = kSignedMessageStart.size();

bool IsBlank(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r';
}

}  // namespace

// A piece is taken a line at a time: the line feeds are found by memchr,
// and of each line only its first bytes are kept and looked at.
void UnsignedText::Feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const void* found = std::memchr(bytes.data(), '\n', bytes.size());
        std::size_t length = found != nullptr ? static_cast<const char*>(found) - bytes.data() : bytes.size();
        std::string_view run = bytes.substr(0, length);
        if (m_lineStart.size() < kLongestMarker)
            m_lineStart.append(run.substr(0, kLongestMarker - m_lineStart.size()));
        m_lineBlank = m_lineBlank && std::all_of(run.begin(), run.end(), IsBlank);
        m_lineLength += length;
        if (found == nullptr)
            return;
        ++m_lineLength;
        EndLine();
        bytes.remove_prefix(length + 1);
    }
}

std::size_t UnsignedText::Bytes() const
{
    bool lastLineOutside =
        m_place == Place::Outside && !m_lineBlank && !LineBegins(kSignedMessageStart) && !LineBegins(kMessageStart);
    return m_outside + (lastLineOutside ? m_lineLength : 0);
}

bool UnsignedText::LineBegins(std::string_view marker) const
{
    return std::string_view(m_lineStart).starts_with(marker);
}

// Markers as GnuPG finds them: at the start of a line, whatever follows.
void UnsignedText::EndLine()
{
    switch (m_place) {
    case Place::Outside:
        if (LineBegins(kSignedMessageStart))
            m_place = Place::InSignedMessage;
        else if (LineBegins(kMessageStart))
            m_place = Place::InMessage;
        else if (!m_lineBlank)
            m_outside += m_lineLength;
        break;
    case Place::InSignedMessage:
        if (LineBegins(kSignatureEnd))
            m_place = Place::Outside;
        break;
    case Place::InMessage:
        if (LineBegins(kMessageEnd))
            m_place = Place::Outside;
        break;
    }
    m_lineStart.clear();
    m_lineLength = 0;
    m_lineBlank = true;
}

}  // namespace pgpkw::kwpgp
