// Profile files (WIN.INI, PGPKW.INI and the like): GetPrivateProfileString and
// GetProfileString.
//
// The usual profile rules: "[section]" lines open sections; "key=value" lines
// inside them; lines whose first non-blank is ';' are comments, as are lines
// without '='. Section names and keys are compared without regard to case,
// and blanks around names and values are dropped. A section that appears
// twice counts as one; the first line of a key wins. The file is read afresh
// on every call, so edits show at once, but for the one file that a
// ProfileKeptParsed holds parsed for a run of lookups. A file name without a directory is
// looked up in the Windows directory, as Windows does; GetProfileString reads
// WIN.INI there.
#include "kernel/kernel.h"
#include "win16/profile.h"

#include <algorithm>
#include <optional>

namespace win16::detail {
namespace {

struct Entry {
    std::string key;
    std::string value;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

std::vector<Section> ParseProfile(const std::vector<std::string>& lines)
{
    std::vector<Section> sections;
    Section* current = nullptr;
    for (const std::string& line : lines) {
        const std::string_view text = TrimBlanks(line);
        if (text.empty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            const std::string_view name =
                TrimBlanks(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            auto same = std::find_if(sections.begin(), sections.end(),
                                     [&](const Section& section) { return EqualsIgnoringCase(section.name, name); });
            current = same != sections.end() ? &*same : &sections.emplace_back(Section{std::string(name), {}});
            continue;
        }
        const std::size_t equals = text.find('=');
        if (current == nullptr || equals == std::string_view::npos)
            continue;
        current->entries.push_back(
            Entry{std::string(TrimBlanks(text.substr(0, equals))), std::string(TrimBlanks(text.substr(equals + 1)))});
    }
    return sections;
}

// The file that a ProfileKeptParsed holds, with its sections.
struct KeptProfile {
    std::string path;
    std::vector<Section> sections;
};

std::optional<KeptProfile>& Kept()
{
    static std::optional<KeptProfile> kept;
    return kept;
}

std::vector<Section> ReadProfile(const std::string& path)
{
    return ParseProfile(ReadTextLines(path).value_or(std::vector<std::string>{}));
}

// A list of names, each terminated, and one more terminator at the end. A list
// that does not fit is cut to size - 2 bytes and ends with two terminators;
// the result is then size - 2, as Windows reports it.
int CopyNameList(const std::vector<std::string_view>& names, char* buffer, int size)
{
    if (size <= 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string list;
    for (std::string_view name : names) {
        list.append(name);
        list.push_back('\0');
    }
    if (list.size() + 1 <= static_cast<std::size_t>(size)) {
        std::copy(list.begin(), list.end(), buffer);
        buffer[list.size()] = '\0';
        return static_cast<int>(list.size());
    }
    const std::size_t kept = static_cast<std::size_t>(size) - 2;
    std::copy_n(list.begin(), kept, buffer);
    buffer[kept] = '\0';
    buffer[kept + 1] = '\0';
    return static_cast<int>(kept);
}

// The one lookup behind both calls. A null section lists the sections, a
// null key the keys of the section; otherwise the key's value, or the
// fallback when the file, the section or the key is missing.
int ReadProfileString(const char* section, const char* key, const char* fallback, char* buffer, int size,
                      const std::string& path)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    const std::optional<KeptProfile>& kept = Kept();
    const bool useKept = kept && kept->path == path;
    std::vector<Section> read;
    if (!useKept)
        read = ReadProfile(path);
    const std::vector<Section>& sections = useKept ? kept->sections : read;
    std::vector<std::string_view> names;
    if (section == nullptr) {
        for (const Section& each : sections)
            names.push_back(each.name);
        return CopyNameList(names, buffer, size);
    }
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&](const Section& each) { return EqualsIgnoringCase(each.name, section); });
    if (key == nullptr) {
        if (found != sections.end())
            for (const Entry& entry : found->entries)
                names.push_back(entry.key);
        return CopyNameList(names, buffer, size);
    }
    if (found != sections.end()) {
        for (const Entry& entry : found->entries)
            if (EqualsIgnoringCase(entry.key, key))
                return CopyCut(entry.value, buffer, size);
    }
    return CopyCut(fallback != nullptr ? fallback : "", buffer, size);
}

}  // namespace
}  // namespace win16::detail

using namespace win16::detail;

void win16::ProfileKeptParsed::Keep(LPCSTR file)
{
    // The path that GetPrivateProfileString reads for `file`.
    std::string path = InWindowsDirectory(file == nullptr || *file == '\0' ? "WIN.INI" : file);
    Kept() = KeptProfile{path, ReadProfile(path)};
}

void win16::ProfileKeptParsed::Forget()
{
    Kept().reset();
}

// GetPrivateProfileString: the value of `key` in `section` of `file`, cut to
// size - 1 characters and terminated; the number of characters copied. No
// file name means WIN.INI.
WIN16_API int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, int size, LPCSTR file)
{
    if (file == nullptr || *file == '\0')
        return GetProfileString(section, key, fallback, buffer, size);
    return ReadProfileString(section, key, fallback, buffer, size, InWindowsDirectory(file));
}

// GetProfileString: the same, from WIN.INI in the Windows directory.
WIN16_API int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, int size)
{
    return ReadProfileString(section, key, fallback, buffer, size, InWindowsDirectory("WIN.INI"));
}
