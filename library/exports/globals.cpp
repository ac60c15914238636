// The one copy of the library's global state.
#include "exports/globals.h"

namespace pgpkw {

LibraryState g_state;

}  // namespace pgpkw
