// GetPrivateProfileString over a profile file of any bytes, with buffers of
// every size: each answer ends inside its buffer, a cut answer is the start of
// the whole one, and every section and key that the lists name is found again.
#include "support/files.h"
#include "support/scratch_dir.h"
#include "win16/windows.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWholeSize = 1 << 16;
constexpr std::size_t kMostLookedUp = 8;
std::string g_profilePath;

// One answer in a buffer of exactly `size` bytes, so that a byte written
// beyond it is seen; `list` answers end with two terminators.
std::string Lookup(const char* section, const char* key, const char* fallback, int size, bool list)
{
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(size));
    std::memset(buffer.get(), 'x', static_cast<std::size_t>(size));
    const int result = GetPrivateProfileString(section, key, fallback, buffer.get(), size, g_profilePath.c_str());
    if (result < 0 || result > size - 1 || buffer[result] != '\0')
        std::abort();
    // A whole list has its last name's terminator and one more; a cut one
    // ends with two terminators behind what was kept.
    const bool whole = result == 0 || buffer[result - 1] == '\0';
    if (list && !whole && (result + 1 >= size || buffer[result + 1] != '\0'))
        std::abort();
    return std::string(buffer.get(), static_cast<std::size_t>(result));
}

// The names of a list answer, empty names included.
std::vector<std::string> Names(const std::string& list)
{
    std::vector<std::string> names;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find('\0', start);
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The same answer in a buffer of `size` bytes: the whole one when it fits
// with its terminator, else its start, size - 1 bytes of a value and size - 2
// of a list (which keeps room for its second terminator).
void CheckCut(const std::string& whole, const char* section, const char* key, int size, bool list)
{
    const std::string cut = Lookup(section, key, "", size, list);
    const std::size_t bytes = static_cast<std::size_t>(size);
    std::string expected = whole;
    if (whole.size() + 1 > bytes)
        expected = whole.substr(0, list && bytes >= 2 ? bytes - 2 : bytes - 1);
    if (cut != expected)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const pgpkw::test::ScratchDir scratch("pgpkw-fuzz-profile");
    g_profilePath = scratch / "FUZZ.INI";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the small buffer's size; the rest is the file.
    const int small = 1 + data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    pgpkw::test::WriteFile(g_profilePath, text);

    const std::string sections = Lookup(nullptr, nullptr, "", kWholeSize, true);
    CheckCut(sections, nullptr, nullptr, small, true);
    // Names with a NUL in them cannot be asked for again.
    if (text.find('\0') != std::string::npos)
        return 0;
    std::vector<std::string> sectionNames = Names(sections);
    if (sectionNames.size() > kMostLookedUp)
        sectionNames.resize(kMostLookedUp);
    for (const std::string& section : sectionNames) {
        const std::string keys = Lookup(section.c_str(), nullptr, "", kWholeSize, true);
        CheckCut(keys, section.c_str(), nullptr, small, true);
        std::vector<std::string> keyNames = Names(keys);
        if (keyNames.size() > kMostLookedUp)
            keyNames.resize(kMostLookedUp);
        for (const std::string& key : keyNames) {
            // A key that is there never gives the fallback: with two
            // different fallbacks, the answers agree.
            const std::string value = Lookup(section.c_str(), key.c_str(), "\x01", kWholeSize, false);
            if (value != Lookup(section.c_str(), key.c_str(), "\x02", kWholeSize, false))
                std::abort();
            CheckCut(value, section.c_str(), key.c_str(), small, false);
        }
    }
    return 0;
}
