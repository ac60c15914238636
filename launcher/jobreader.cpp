// Reading the job file's six lines.
#include "jobreader.h"

#include "dos/handles.h"

#include <cstdio>
#include <cstring>
#include <span>

namespace pgpkw::launcher {

namespace {

// Reads one line into `line` as the library's job file format has it
// (CutJobLine), through the handle's read and seek. False, with an empty
// line, when nothing could be read, and when the handle cannot be moved
// back to where the line ends (the next line would begin inside this one).
bool ReadJobLine(std::span<char> line, int handle)
{
    line[0] = '\0';
    dos::Result<std::size_t> got = dos::Read(handle, line.data(), line.size() - 1);
    if (!got.Ok() || got.Value() == 0)
        return false;
    const std::size_t unread = got.Value() - CutJobLine(line, got.Value());
    if (unread > 0 && !dos::Seek(handle, -static_cast<off_t>(unread), SEEK_CUR).Ok()) {
        line[0] = '\0';
        return false;
    }
    return true;
}

// Called after a line that filled its whole buffer: skips to just after the
// line's LF. Returns whether anything but the line end was dropped; a line
// whose CR alone did not fit is whole, and loses the CR.
bool SkipRestOfLine(int handle, char* line)
{
    bool dropped = false;
    char c;
    for (;;) {
        dos::Result<std::size_t> got = dos::Read(handle, &c, 1);
        if (!got.Ok() || got.Value() == 0)
            return dropped;
        if (c == '\n')
            break;
        dropped = true;
    }
    std::size_t length = std::strlen(line);
    if (!dropped && length > 0 && line[length - 1] == '\r')
        line[length - 1] = '\0';
    return dropped;
}

}  // namespace

void Job::Read(int handle)
{
    static_assert(kLargestLine >= kJobLineSizes[0] && kLargestLine >= kJobLineSizes[1]);
    for (int i = 0; i < kJobLineCount; ++i) {
        std::size_t size = kJobLineSizes[i];
        // A line that cannot be read leaves no place for the lines behind it.
        if (!ReadJobLine({m_lines[i], size}, handle))
            break;
        // ReadJobLine leaves a full buffer only when it found no LF in it.
        if (std::strlen(m_lines[i]) == size - 1)
            m_overlong[i] = SkipRestOfLine(handle, m_lines[i]);
    }
}

}  // namespace pgpkw::launcher
