// Load and execute a program and wait for it, the DOS way: one command tail
// instead of an argument list, and the DOS form of the ended program's status.
#pragma once

#include "dos/result.h"

namespace pgpkw::dos {

// Termination types, the high byte of a status.
inline constexpr int kEndedNormally = 0;
inline constexpr int kEndedByCtrlC = 1;
inline constexpr int kEndedByCriticalError = 2;

// The DOS status of a program that ended with `exitCode` (its low byte is
// kept) after the termination type `type`.
constexpr int DosStatus(int type, int exitCode)
{
    return (type << 8) | (exitCode & 0xFF);
}

// Runs `program` with the argument zero `argumentZero` and the command tail
// `tail` (without DOS's leading blank), and waits for it to end.
//
// The program receives the tail split as the DOS start-up splits it (blanks
// and tabs separate; double quotes group and are dropped). A tail of more
// than 124 characters is refused before anything is started (E2BIG). A
// program whose extension is .bat, in any case, runs through the command
// interpreter named by COMSPEC as `COMSPEC /c program tail`; without COMSPEC,
// which a POSIX system does not set, through /bin/sh as `/bin/sh program tail`.
// Any other program must have its owner's execute bit (EACCES otherwise) and
// is run directly. It inherits the environment and handles 0, 1 and 2, and
// nothing else.
//
// The result is the status: the exit code in the low byte, the termination
// type in the high byte (a program killed by SIGINT ended by Ctrl-C, one
// killed by any other signal after a critical error; its exit code is 0).
// While the program runs, SIGINT and SIGQUIT only reach the program, as
// Ctrl-C under DOS ends the running program and not its parent. A program
// that could not be started gives the error instead (ENOENT, EACCES,
// ENOEXEC, E2BIG, ...).
//
// A `handOver` descriptor (not -1) is given to the program as its handle
// kHandOverHandle as well: what DOS had no way to do, for a secret that must
// travel on a pipe rather than in the environment.
inline constexpr int kHandOverHandle = 3;
Result<int> SpawnAndWait(const char* program, const char* argumentZero, const char* tail, int handOver = -1);

}  // namespace pgpkw::dos
