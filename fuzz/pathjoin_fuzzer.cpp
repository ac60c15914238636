// JoinPath and SplitPath over any path that fits the 260-byte buffer and any
// name: the result stays inside the buffer with its terminator, and is the
// whole directory, a separator where one is missing, and the name's last
// component, cut only at the buffer's end. SplitPath's four parts hold at most
// 255 characters each.
#include "dos/paths.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::size_t DriveLength(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// What JoinPath promises, told the plain way.
std::string ExpectedJoin(const std::string& directory, const std::string& name)
{
    std::string joined = directory;
    if (joined.size() > DriveLength(joined) && !IsSeparator(joined.back()))
        joined += '/';
    std::size_t start = DriveLength(name);
    for (std::size_t i = start; i < name.size(); ++i)
        if (IsSeparator(name[i]))
            start = i + 1;
    joined += name.substr(start);
    return joined.substr(0, pgpkw::dos::kPathSize - 1);
}

void CheckParts(const char* path)
{
    pgpkw::dos::PathParts parts;
    pgpkw::dos::SplitPath(path, parts);
    for (const char* part : {parts.drive, parts.directory, parts.name, parts.extension})
        if (strnlen(part, sizeof parts.name) > 255)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // Texts end at their first NUL, as C strings do.
    const std::string directory = input.ConsumeRandomLengthString(pgpkw::dos::kPathSize - 1).c_str();
    const std::string name = input.ConsumeRemainingBytesAsString().c_str();

    CheckParts(directory.c_str());
    CheckParts(name.c_str());

    auto path = std::make_unique<char[]>(pgpkw::dos::kPathSize);
    std::memcpy(path.get(), directory.c_str(), directory.size() + 1);
    if (pgpkw::dos::JoinPath(pgpkw::dos::PathBuffer(path.get(), pgpkw::dos::kPathSize), name.c_str()) != path.get())
        std::abort();
    const std::size_t length = strnlen(path.get(), pgpkw::dos::kPathSize);
    if (length == pgpkw::dos::kPathSize || std::string(path.get(), length) != ExpectedJoin(directory, name))
        std::abort();
    return 0;
}
