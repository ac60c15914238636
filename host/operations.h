// The six commands of kwhost, each one call of the library.
#pragma once

#include "commandline.h"
#include "passphrase.h"
#include "pgpkwmodule.h"

namespace kwhost {

// Runs the request's operation and returns kwhost's exit status for it. The
// pass phrase is wiped as soon as the call has returned.
int RunOperation(const Request& request, const PgpkwExports& library, Passphrase& passphrase);

}  // namespace kwhost
