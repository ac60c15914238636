// Checks of the texts that go into a job file, before anything runs.
#include "job/argcheck.h"

#include "files/fileerror.h"

#include <cstring>

namespace pgpkw {

namespace {

// Takes the byte unsigned so that UTF-8 passes: 0xC3 is 195 here, but as a negative char it would
// fall below 0x20 and be refused.
bool IsControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

bool HoldsControl(const char* text)
{
    for (; *text != '\0'; ++text)
        if (IsControl(static_cast<unsigned char>(*text)))
            return true;
    return false;
}

}  // namespace

std::optional<std::string> TextProblem(const CheckedText& checked)
{
    // Null becomes an empty text, which passes both rules.
    const char* text = checked.text != nullptr ? checked.text : "";
    std::string field = checked.field;
    if (checked.rule == TextRule::Path) {
        if (HoldsControl(text))
            return field + " may not contain a control character!";
        return std::nullopt;
    }
    if (HoldsControl(text) || std::strchr(text, '"') != nullptr)
        return field + " may not contain a control character or a doublequote (\") character!";
    // Only the first byte counts: "-b" is refused, "a-b" passes.
    if (text[0] == '-' || text[0] == '+')
        return field + " may not begin with - or + (PGP would take it for an option)!";
    return std::nullopt;
}

bool AcceptTexts(std::initializer_list<CheckedText> texts, HWND owner)
{
    // The explicit span selects the other overload; the list's array outlives this call, so
    // nothing needs copying.
    return AcceptTexts(std::span<const CheckedText>(texts.begin(), texts.size()), owner);
}

bool AcceptTexts(std::span<const CheckedText> texts, HWND owner)
{
    for (const CheckedText& checked : texts) {
        // Stops at the first problem, so the user sees at most one box per call.
        if (std::optional<std::string> problem = TextProblem(checked)) {
            MessageBox(owner, problem->c_str(), kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    return true;
}

CheckedText PgpPathText(const char* pgpPath)
{
    return {"PGP path", pgpPath, TextRule::Path};
}

CheckedText TempDirectoryText(const char* tempDirectory, TextRule tempRule)
{
    // Holds the caller's pointer, not a copy, so the directory text must live until the check is
    // done.
    return {"TEMP directory", tempDirectory, tempRule};
}

}  // namespace pgpkw
