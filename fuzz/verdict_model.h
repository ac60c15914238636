// What the verdict of a capture file must be, told the plain way for the
// fuzz targets to check the library against: of the lines that begin with a
// verdict text, the worst (bad over no key over good) decides, and the first
// line of that verdict is the verdict line.
#pragma once

#include <cstring>
#include <string>
#include <utility>

namespace pgpkw::fuzz {

inline constexpr int kNoVerdict = -1;

struct VerdictTexts {
    const char* good;
    const char* bad;
    const char* noKey;
};

// The lines of the capture file: every byte counts, a Ctrl-Z too (PGP's
// messages echo a sender's bytes), and a CR in front of a line feed is part
// of its line's end.
inline std::string AsText(const std::string& data)
{
    std::string text;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            continue;
        text += data[i];
    }
    return text;
}

// The verdict code (good 1, bad 0, no key 2, none -1) and the text that
// decided it.
inline std::pair<int, const char*> ExpectedVerdict(const std::string& capture, const VerdictTexts& texts)
{
    const std::string text = AsText(capture);
    const auto beginsWith = [&](std::size_t at, const char* marker) {
        return text.compare(at, std::strlen(marker), marker) == 0;
    };
    const auto severity = [](int verdict) { return verdict == 0 ? 3 : verdict == 2 ? 2 : verdict == 1 ? 1 : 0; };
    std::pair<int, const char*> worst{kNoVerdict, ""};
    for (std::size_t at = 0; at < text.size();) {
        // Within a line the good text is tested first, then bad, then no key.
        std::pair<int, const char*> line{kNoVerdict, ""};
        if (beginsWith(at, texts.good))
            line = {1, texts.good};
        else if (beginsWith(at, texts.bad))
            line = {0, texts.bad};
        else if (beginsWith(at, texts.noKey))
            line = {2, texts.noKey};
        if (severity(line.first) > severity(worst.first))
            worst = line;
        const std::size_t lineFeed = text.find('\n', at);
        if (lineFeed == std::string::npos)
            break;
        at = lineFeed + 1;
    }
    return worst;
}

}  // namespace pgpkw::fuzz
