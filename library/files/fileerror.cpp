// WarnFileError: the one way a failed file operation reaches the user.
#include "files/fileerror.h"

#include <cstring>
#include <string>

namespace pgpkw {

void WarnFileError(HWND owner, const char* path, int error)
{
    std::string text;
    if (path != nullptr && path[0] != '\0') {
        text = path;
        text += ": ";
    }
    text += std::strerror(error);
    text += '\n';
    MessageBox(owner, text.c_str(), kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace pgpkw
