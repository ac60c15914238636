// Finding the text around a signed block, one line at a time.
#include "signedpart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kwhost {

namespace {

struct Armour {
    std::string_view begin;
    std::string_view end;
};

constexpr Armour kArmours[] = {
    {"-----BEGIN PGP SIGNED MESSAGE-----", "-----END PGP SIGNATURE-----"},
    {"-----BEGIN PGP MESSAGE-----", "-----END PGP MESSAGE-----"},
};

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The result points into the constant table, so FindUnsignedPart can keep it across lines to know
// which end line belongs to the block.
const Armour* ArmourBegunBy(std::string_view line)
{
    for (const Armour& armour : kArmours)
        if (line.starts_with(armour.begin))
            return &armour;
    return nullptr;
}

}  // namespace

UnsignedPart FindUnsignedPart(const std::string& path)
{
    UnsignedPart part;
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        part.error = path + ": " + std::strerror(errno);
        return part;
    }
    enum class Where { Before, Inside, After } where = Where::Before;
    const Armour* armour = nullptr;
    bool sawBlock = false;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    while ((length = ::getline(&buffer, &capacity, file)) > 0) {
        // Built from the length, so a zero byte inside a line does not cut it short.
        std::string_view line(buffer, static_cast<std::size_t>(length));
        // Only tried before the first block; after it, a further begin line falls through and is
        // counted as text.
        if (where == Where::Before && (armour = ArmourBegunBy(line)) != nullptr) {
            where = Where::Inside;
            sawBlock = true;
        } else if (where == Where::Inside) {
            if (line.starts_with(armour->end))
                where = Where::After;
        } else if (!IsBlank(line)) {
            // The line feed counts too: "Hi\n" adds 3.
            part.bytes += line.size();
        }
    }
    // getline returns -1 at the end of the file and on an error alike; ferror tells them apart.
    // The bytes counted so far stay in the result.
    if (std::ferror(file))
        part.error = path + ": " + std::strerror(errno);
    std::free(buffer);
    std::fclose(file);
    // Without a block every non-blank line was counted as outside, so the sum is dropped.
    if (!sawBlock)
        part.bytes = 0;
    return part;
}

}  // namespace kwhost
