// The six lines of a job file, as the launcher reads them.
#pragma once

#include "jobfile.h"

namespace pgpkw::launcher {

class Job {
public:
    // Reads the six lines from `handle` (opened for reading, at the start of
    // the job file), each with one read into a buffer of its size and a seek
    // back to where it ends. A missing line reads as empty, as does every line
    // behind one that could not be read. A line too long for its buffer is
    // kept cut, and the rest of it is skipped, so that the lines after it keep
    // their places; such a line is marked over-long.
    void Read(int handle);

    const char* Line(JobLine line) const { return m_lines[Index(line)]; }
    bool Overlong(JobLine line) const { return m_overlong[Index(line)]; }

private:
    static constexpr std::size_t kLargestLine = kJobPathLineSize;

    static int Index(JobLine line) { return static_cast<int>(line); }

    char m_lines[kJobLineCount][kLargestLine] = {};
    bool m_overlong[kJobLineCount] = {};
};

}  // namespace pgpkw::launcher
