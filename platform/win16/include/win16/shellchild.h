// The layer's own form of ShellExecute, for the library that starts the
// launcher: what the child gets beyond what ShellExecute gives it, so that
// the caller never has to change its own process-wide state (its standard
// error, its environment) for the child's sake.
#pragma once

#include "win16/windows.h"

#include <stddef.h>

// The most that can be handed over on the pipe: one write that cannot block.
#define SHELL_HAND_OVER_MAX 4096

struct ShellChildSetup {
    // The child's standard error, or -1 for the caller's own.
    int standardError;
    // "NAME=value" entries that the child's environment gets over the
    // inherited ones, and "NAME" alone to leave NAME out; ends with a null
    // pointer. Null for none.
    const char* const* environment;
    // When not null: `handOverSize` bytes of `handOverData` wait on a pipe
    // whose read end the child holds, and this variable in the child's
    // environment names that descriptor. Nothing else ever holds the bytes.
    const char* handOverVariable;
    const void* handOverData;
    size_t handOverSize;
};

// ShellExecute with `setup` (null: as ShellExecute). A hand-over larger than
// SHELL_HAND_OVER_MAX, or a pipe that cannot be made, gives 8 (out of memory).
WIN16_API HINSTANCE ShellExecuteWithSetup(HWND parent, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                                          LPCSTR directory, int show, const ShellChildSetup* setup);
