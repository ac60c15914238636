// Counting the input outside its PGP blocks, line by line.
#include "unsignedtext.h"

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

void UnsignedText::Feed(std::string_view bytes)
{
    for (char byte : bytes) {
        ++m_lineLength;
        if (byte == '\n') {
            EndLine();
            continue;
        }
        if (m_lineStart.size() < kLongestMarker)
            m_lineStart += byte;
        m_lineBlank = m_lineBlank && IsBlank(byte);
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
