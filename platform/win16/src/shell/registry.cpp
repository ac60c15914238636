// The registration database: RegQueryValue over REG.DAT in the Windows
// directory.
//
// REG.DAT here is a plain text file that a person can edit, one key and its
// value per line, in the form Windows' REGEDIT /V showed:
//
//     HKEY_CLASSES_ROOT\.PGP\shell\open\command = /usr/bin/pgp %1
//
//   - the key path is written with backslashes; the "HKEY_CLASSES_ROOT\"
//     prefix may be left out (".PGP\shell\open\command = ...");
//   - the first '=' ends the key; blanks around the key and the value are
//     dropped, so "key=value" and "key = value" are the same;
//   - keys are compared without regard to case; the first line of a key wins;
//   - empty lines, lines that start with '#' or ';' (after blanks), and lines
//     without '=' (such as a "REGEDIT" heading) are ignored.
//
// A key that has no line of its own but has subkeys (".PGP\shell" above)
// exists with the empty value, as in the real database.
#include "kernel/kernel.h"

#include <algorithm>
#include <optional>

namespace win16::detail {
namespace {

constexpr std::string_view kRootName = "HKEY_CLASSES_ROOT";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The key path below HKEY_CLASSES_ROOT, without the root's name.
std::string_view BelowRoot(std::string_view key)
{
    if (!StartsWithIgnoringCase(key, kRootName))
        return key;
    const std::string_view rest = key.substr(kRootName.size());
    if (rest.empty())
        return rest;
    return rest.front() == '\\' ? rest.substr(1) : key;
}

struct Lookup {
    LONG result;
    std::string value;
};

Lookup FindValue(const std::vector<std::string>& lines, std::string_view key)
{
    bool hasSubkeys = false;
    for (const std::string& line : lines) {
        const std::string_view text = TrimBlanks(line);
        const std::size_t equals = text.find('=');
        if (text.empty() || text.front() == '#' || text.front() == ';' || equals == std::string_view::npos)
            continue;
        const std::string_view lineKey = BelowRoot(TrimBlanks(text.substr(0, equals)));
        if (EqualsIgnoringCase(lineKey, key))
            return {ERROR_SUCCESS, std::string(TrimBlanks(text.substr(equals + 1)))};
        if (key.empty() ||
            (lineKey.size() > key.size() && lineKey[key.size()] == '\\' && StartsWithIgnoringCase(lineKey, key)))
            hasSubkeys = true;
    }
    return {hasSubkeys ? ERROR_SUCCESS : ERROR_BADKEY, {}};
}

}  // namespace
}  // namespace win16::detail

using namespace win16::detail;

// RegQueryValue: the value of `subKey` below `key` (only HKEY_CLASSES_ROOT
// exists here), cut to *size - 1 characters and terminated; *size becomes the
// number of bytes stored, the terminator included. ERROR_BADKEY for another
// root, a missing key or no buffer; ERROR_BADDB when REG.DAT cannot be read
// (it is missing or unreadable).
WIN16_API LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size)
{
    if (key != HKEY_CLASSES_ROOT || value == nullptr || size == nullptr || *size <= 0)
        return ERROR_BADKEY;
    const std::optional<std::vector<std::string>> lines = ReadTextLines(InWindowsDirectory("REG.DAT"));
    if (!lines)
        return ERROR_BADDB;
    const Lookup found = FindValue(*lines, BelowRoot(TrimBlanks(subKey != nullptr ? subKey : "")));
    if (found.result != ERROR_SUCCESS)
        return found.result;
    *size = CopyCut(found.value, value, *size) + 1;
    return ERROR_SUCCESS;
}
