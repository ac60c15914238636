// ScanVerdict: the signature verdict among PGP's messages in the capture file.
#include "job/verdict.h"

#include "files/fileerror.h"
#include "files/stream.h"
#include "text/text.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace pgpkw {

namespace {

// PGP's messages are read in pieces of at most 82 characters.
constexpr std::size_t kCapturePieceSize = 83;
static_assert(kVerdictLineSize <= kCapturePieceSize, "a verdict line is cut from one piece");

// A verdict setting and what finding it means.
struct VerdictRule {
    const char* marker;
    Verdict verdict;
};

bool BeginsWith(const char* line, const char* marker)
{
    return std::strncmp(line, marker, std::strlen(marker)) == 0;
}

// The first rule whose setting begins the line, in the order good, bad, no
// key; none when no setting does.
std::optional<Verdict> MatchVerdict(const char* line, const VerdictTexts& texts)
{
    const VerdictRule rules[] = {
        {texts.good, Verdict::Good},
        {texts.bad, Verdict::Bad},
        {texts.noKey, Verdict::NoKey},
    };
    for (const VerdictRule& rule : rules) {
        if (BeginsWith(line, rule.marker))
            return rule.verdict;
    }
    return std::nullopt;
}

// How bad a verdict is: a bad signature outweighs a missing key, which
// outweighs a good signature.
int Severity(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Bad:
        return 3;
    case Verdict::NoKey:
        return 2;
    case Verdict::Good:
        return 1;
    case Verdict::None:
        break;
    }
    return 0;
}

// Reads the next piece of at most 82 characters. The buffer is filled with
// non-zero bytes first, so that the last NUL in it is the one fgets put
// behind the piece, whatever NUL bytes the piece holds itself.
bool ReadCapturePiece(StreamFile& capture, char (&piece)[kCapturePieceSize])
{
    std::memset(piece, '\x01', sizeof piece);
    return std::fgets(piece, sizeof piece, capture.stream) != nullptr;
}

// The piece read last ends its line, so the next one begins a line.
bool EndsLine(const char (&piece)[kCapturePieceSize])
{
    const auto* end = static_cast<const char*>(::memrchr(piece, '\0', sizeof piece));
    return end != nullptr && end != piece && end[-1] == '\n';
}

}  // namespace

FoundVerdict FindVerdict(const char* capturePath, const VerdictTexts& texts, HWND owner)
{
    FoundVerdict found;
    char piece[kCapturePieceSize] = {};
    bool beginsLine = true;

    // Binary: PGP's messages echo a sender's bytes, and a Ctrl-Z among them
    // must not end them (a text-mode stream would, hiding every line
    // behind it, a BAD one too). A CR in front of a line feed only ends up
    // at the end of its piece, where it is cleaned off the verdict line.
    StreamFile capture;
    OpenTempStream(capture, capturePath, "rb", 4096, owner);
    // A last line without a line feed is still looked at: fgets hands it over
    // together with the end of the file.
    const char* altered = texts.altered;
    while (!StreamFailed(capture) && ReadCapturePiece(capture, piece)) {
        std::optional<Verdict> verdict = beginsLine ? MatchVerdict(piece, texts) : std::nullopt;
        if (beginsLine && altered[0] != '\0' && BeginsWith(piece, altered))
            found.altered = true;
        beginsLine = EndsLine(piece);
        if (!verdict || Severity(*verdict) <= Severity(found.verdict))
            continue;
        found.verdict = *verdict;
        // The comparisons saw the raw line; the caller gets it cut and clean.
        std::size_t length = std::string_view(piece).copy(found.line, sizeof found.line - 1);
        found.line[length] = '\0';
        StripControlChars(found.line);
    }
    if (capture.stream != nullptr && std::ferror(capture.stream)) {
        WarnFileError(owner, capture.path);
        found = FoundVerdict{};
    }
    return found;
}

void SoundVerdict(Verdict verdict)
{
    if (verdict == Verdict::Good)
        MessageBeep(0);
    else if (verdict == Verdict::Bad || verdict == Verdict::NoKey)
        MessageBeep(MB_ICONEXCLAMATION);
}

Verdict ScanVerdict(const char* capturePath, const VerdictTexts& texts, HWND owner, VerdictLine line)
{
    FoundVerdict found = FindVerdict(capturePath, texts, owner);
    SoundVerdict(found.verdict);
    static_assert(sizeof found.line == line.size());
    std::memcpy(line.data(), found.line, line.size());
    return found.verdict;
}

Verdict ScanVerdict(const char* capturePath, const VerdictTexts& texts, HWND owner)
{
    FoundVerdict found = FindVerdict(capturePath, texts, owner);
    SoundVerdict(found.verdict);
    return found.verdict;
}

}  // namespace pgpkw
