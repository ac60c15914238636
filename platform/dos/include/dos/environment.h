// The process environment, which a spawned program inherits.
#pragma once

#include "dos/result.h"

namespace pgpkw::dos {

// The value of `name`, or nullptr when it is not set. An empty value counts
// as set.
char* GetEnvironment(const char* name);
// Adds the entry "NAME=value". As with DOS putenv the environment refers to
// `entry` itself, which has to stay valid (and unchanged) while it is there.
Result<void> PutEnvironment(char* entry);
// Takes `name` out of the environment.
Result<void> RemoveEnvironment(const char* name);

}  // namespace pgpkw::dos
