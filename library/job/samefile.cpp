// Refusing an output that is the input.
#include "job/samefile.h"

#include "files/fileerror.h"

#include <sys/stat.h>

namespace pgpkw {

namespace {

constexpr char kOutputIsInput[] = "The output file is the input file!";

}  // namespace

bool RefuseOutputOnInput(const char* input, const char* output, HWND owner)
{
    struct stat in {};
    struct stat out {};
    // stat follows symbolic links. A path it cannot look up, such as an output not yet made,
    // refuses nothing.
    if (::stat(input, &in) != 0 || ::stat(output, &out) != 0)
        return false;
    // Inode numbers are unique only within one device, so both must match.
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino)
        return false;
    MessageBox(owner, kOutputIsInput, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
    return true;
}

}  // namespace pgpkw
