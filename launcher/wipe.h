// Overwriting a file's content with zero bytes in place.
#pragma once

namespace pgpkw::launcher {

// Overwrites the whole file with zero bytes `passes` times, committing it to
// the disk after each pass. The file keeps its length. A file that cannot be
// opened is left alone, and write errors are not reported.
void WipeFile(const char* path, int passes);

}  // namespace pgpkw::launcher
