// The run-time library's error table: the text for an error number. It is the
// host's text, except where the DOS run-time worded the error otherwise.
#pragma once

namespace pgpkw::dos {

const char* ErrorText(int errorNumber);

}  // namespace pgpkw::dos
