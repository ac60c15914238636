// The job file: six lines from the library to the launcher, and the status
// text that the launcher leaves in it for the library to read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pgpkw {

// The six lines, in file order. An empty line 3, 4, 5 or 6 switches its
// redirection or the extra arguments off.
enum class JobLine { Program, Options, Input, Output, Extra, Error };
inline constexpr int kJobLineCount = 6;

// Buffer sizes, terminator included, with which the launcher reads each line:
// a path line, or a line of PGP's options or extra arguments.
inline constexpr std::size_t kJobPathLineSize = 261;
inline constexpr std::size_t kJobArgumentLineSize = 129;
inline constexpr std::size_t kJobLineSizes[kJobLineCount] = {kJobPathLineSize, kJobArgumentLineSize, kJobPathLineSize,
                                                             kJobPathLineSize, kJobArgumentLineSize, kJobPathLineSize};

// The pass phrase's way from the library to the launcher: a pipe whose read
// end the launcher holds, named by this variable in its environment. The
// pipe holds the rest of the DOS command tail behind the job file's name (the
// pass phrase in double quotes), which no other process can read there, unlike
// a command line or an environment.
inline constexpr char kPassPhraseDescriptorVariable[] = "PGPKWPASSFD";
// The most the launcher reads from that pipe: the library's parameter buffer.
inline constexpr std::size_t kPassPhraseTailSize = 256;

// How the launcher hands the pass phrase on to PGP, as the library tells it
// in this variable: on a pipe named by PGPPASSFD, or in PGPPASS for a PGP
// that lacks PGPPASSFD (also when the variable is missing or unknown).
inline constexpr char kPassPhraseRouteVariable[] = "PGPKWPASSTO";
inline constexpr char kRouteDescriptor[] = "PGPPASSFD";
inline constexpr char kRouteEnvironment[] = "PGPPASS";

// The library writes the six lines with this format through a text-mode
// stream, so each "\n" is stored as CR LF.
inline constexpr char kJobFileFormat[] = "%s\n%s\n%s\n%s\n%s\n%s\n";

// How a job line is read: one read of at most the line's buffer size less
// one bytes, then CutJobLine over the `got` bytes that it put into `buffer`,
// which ends the line there. The line ends before the first LF (a CR in
// front of it goes too); the search stops at the first NUL byte as well.
// Returns how many of the bytes read the line took: up to and including that
// LF, or all of them without an LF. The reader moves its position back by
// the rest, where the next line begins.
std::size_t CutJobLine(std::span<char> buffer, std::size_t got);

// The status text: signed decimal, no "+", no leading zeros, no blanks and no
// line end. A status of 0 is never written (the launcher deletes the file).
std::string StatusText(int status);

// The library reads back at most this many bytes of the status text.
inline constexpr std::size_t kStatusReadLength = 7;

// Whether `text` holds a status text at all: after blanks and tabs and one
// optional sign, at least one digit. A job file that still holds its six
// lines (they begin with a path) or the zero bytes of the wipe holds none:
// the launcher failed before it could leave a status.
bool HoldsStatusText(const char* text);

// Converts the status text as a decimal number: leading blanks and tabs are
// skipped, one optional sign, then digits up to the first other byte; no
// digits give 0. The value is taken as a signed 16-bit number.
std::int16_t ParseStatusText(const char* text);

}  // namespace pgpkw
