// Overwriting a file's content with zero bytes in place.
#pragma once

namespace pgpkw::launcher {

// Overwrites the whole file open as `handle` (for writing) with zero bytes
// `passes` times, each pass from the start of the file, committing it to the
// disk after each pass. The file keeps its length. Write errors are not
// reported.
void WipeFile(int handle, int passes);

}  // namespace pgpkw::launcher
