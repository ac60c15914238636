// Key IDs from GnuPG's status lines, and the listing they start.
#include "statuslisting.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace pgpkw::kwpgp {

namespace {

// The status lines that report a checked signature and begin with its key
// ID. ERRSIG reports one that could not be checked.
constexpr const char* kSignatureKeywords[] = {"GOODSIG", "EXPSIG", "EXPKEYSIG", "REVKEYSIG", "BADSIG", "ERRSIG"};
constexpr char kErrorKeyword[] = "ERRSIG";
// ERRSIG's reason for a key that is not on the ring: there is nothing to list.
constexpr std::string_view kMissingKey = "9";
constexpr std::size_t kLongKeyId = 16;

bool IsSignatureKeyword(const char* keyword)
{
    return std::any_of(std::begin(kSignatureKeywords), std::end(kSignatureKeywords),
                       [keyword](const char* known) { return std::strcmp(keyword, known) == 0; });
}

// The blank-separated word `index` (from 0) of `arguments`; empty when there
// are fewer.
std::string_view Word(std::string_view arguments, std::size_t index)
{
    std::size_t at = 0;
    for (;;) {
        at = arguments.find_first_not_of(' ', at);
        if (at == std::string_view::npos)
            return {};
        std::size_t end = std::min(arguments.find(' ', at), arguments.size());
        if (index-- == 0)
            return arguments.substr(at, end - at);
        at = end;
    }
}

bool IsLongKeyId(std::string_view word)
{
    return word.size() == kLongKeyId && word.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

}  // namespace

void StatusListing::Note(const char* keyword, const char* arguments)
{
    if (keyword == nullptr || m_listing)
        return;
    std::string_view words = arguments != nullptr ? arguments : "";
    if (IsSignatureKeyword(keyword)) {
        // Past the most that are judged nothing is listed, and a sender's
        // thousands of junk packets are not collected.
        if (++m_signatures > kMostSignatures)
            return;
        // ERRSIG: key ID, key algorithm, hash algorithm, class, time, reason.
        if (std::strcmp(keyword, kErrorKeyword) == 0 && Word(words, 5) == kMissingKey)
            return;
        std::string_view keyId = Word(words, 0);
        if (!IsLongKeyId(keyId))
            m_unreadable = true;
        else if (std::find(m_keyIds.begin(), m_keyIds.end(), keyId) == m_keyIds.end())
            m_keyIds.emplace_back(keyId);
        return;
    }
    if (std::strcmp(keyword, "DECRYPTION_OKAY") == 0 && !m_unreadable && !m_keyIds.empty() &&
        m_signatures <= kMostSignatures)
        m_listing = std::make_unique<AdvanceListing>(std::move(m_keyIds));
}

}  // namespace pgpkw::kwpgp
