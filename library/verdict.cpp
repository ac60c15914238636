// ScanVerdict: the signature verdict among PGP's messages in the capture file.
#include "verdict.h"

#include "globals.h"
#include "helpers.h"

#include <cstring>
#include <optional>

namespace pgpkw {

namespace {

// A verdict setting and what finding it means.
struct VerdictRule {
    const char* marker;
    int verdict;
    UINT beep;
};

bool BeginsWith(const char* line, const char* marker)
{
    return std::strncmp(line, marker, std::strlen(marker)) == 0;
}

// The first rule whose setting begins the line, in the order good, bad, no
// key; none when no setting does.
std::optional<VerdictRule> MatchVerdict(const char* line)
{
    const VerdictRule rules[] = {
        {g_state.settings.goodSig, kVerdictGood, 0},
        {g_state.settings.badSig, kVerdictBad, MB_ICONEXCLAMATION},
        {g_state.settings.noKeySig, kVerdictNoKey, MB_ICONEXCLAMATION},
    };
    for (const VerdictRule& rule : rules) {
        if (BeginsWith(line, rule.marker))
            return rule;
    }
    return std::nullopt;
}

}  // namespace

int ScanVerdict(const char* capturePath, char* line)
{
    char piece[83] = {};
    int verdict = kVerdictNone;

    StreamFile capture;
    OpenTempStream(capture, capturePath, "r", 4096);
    while (!StreamFailed(capture)) {
        // A last line without a line feed is still looked at: fgets hands it
        // over together with the end of the file.
        bool got = std::fgets(piece, sizeof piece, capture.stream) != nullptr;
        if (std::ferror(capture.stream))
            WarnFileError(capture.path);
        if (!got || std::ferror(capture.stream)) {
            piece[0] = '\0';
            break;
        }
        if (std::optional<VerdictRule> rule = MatchVerdict(piece)) {
            MessageBeep(rule->beep);
            verdict = rule->verdict;
            break;
        }
    }

    if (line != nullptr) {
        // The comparisons saw the raw line; the caller gets it cut and clean.
        piece[kVerdictLineSize - 1] = '\0';
        StripControlChars(piece);
        std::strcpy(line, piece);
    }
    return verdict;
}

}  // namespace pgpkw
