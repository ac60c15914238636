// MakeTempFile: a new, empty file "KW" + six characters in the temp directory.
//
// The names are those of the design: "KW", then '0' or one of 'a' to 'z', then
// the last five of six zero-padded digits of the task identifier, tried in that
// order. Each candidate is created atomically and exclusively (O_EXCL with
// O_NOFOLLOW, mode 0600): a name held by any file or link counts as taken, so
// no existing file is ever opened, truncated or followed through a link.
#include "globals.h"
#include "helpers.h"
#include "pathjoin.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace pgpkw {

namespace {

constexpr char kTemplate[] = "KWXXXXXX";
constexpr std::size_t kUniquePlaces = 6;
constexpr char kFirstPlaceCandidates[] = "0abcdefghijklmnopqrstuvwxyz";

// Creates `path` if no file or link of that name exists; 0 or the error.
int CreateExclusively(const char* path)
{
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

}  // namespace

char* MakeTempFile(const char* directory, char* out)
{
    const char* base = directory != nullptr ? directory : g_state.tempDirectory;
    lstrcpyn(out, base != nullptr ? base : "", static_cast<int>(kPathSize));
    JoinPath(out, kTemplate);

    std::size_t length = std::strlen(out);
    if (length < kUniquePlaces || std::strcmp(out + length - kUniquePlaces, "XXXXXX") != 0) {
        // The directory left no room for the whole name.
        WarnFileError(out, ENAMETOOLONG);
        return out;
    }
    char* unique = out + length - kUniquePlaces;
    char digits[kUniquePlaces + 1];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(GetCurrentTask()));
    std::memcpy(unique, digits, kUniquePlaces);

    int error = EEXIST;
    for (char first : std::string_view(kFirstPlaceCandidates)) {
        unique[0] = first;
        error = CreateExclusively(out);
        if (error != EEXIST)
            break;
    }
    if (error != 0) {
        WarnFileError(out, error);
        // Every name is another file's: leave none that a user could open or
        // delete in the belief that it is its own.
        if (error == EEXIST)
            out[0] = '\0';
    }
    return out;
}

}  // namespace pgpkw
