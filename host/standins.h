// Standard input and standard output as a command's IN and OUT ("-"): the
// library works on files, so each stream stands in as a temporary file in the
// library's temp folder, created exclusively with mode 0600 and removed on
// every path, a fatal signal included.
#pragma once

#include <string>

namespace kwhost {

// The name that stands for standard input as IN and standard output as OUT.
inline constexpr char kStandardStream[] = "-";

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no
// file or pipe of the run gets a standard stream's number, where a box or a
// result written to that stream would land in it. Returns an empty text on
// success, else what went wrong.
std::string OpenClosedStandardStreams();

class StandInFile {
public:
    StandInFile() = default;
    StandInFile(const StandInFile&) = delete;
    StandInFile& operator=(const StandInFile&) = delete;
    ~StandInFile();

    // Creates the empty file in the temp folder (TEMP, else TMP, as the
    // library takes them). Each returns an empty text on success, else what
    // went wrong.
    std::string Create();
    // Fills the file with everything that is left to read on `fd`.
    std::string FillFrom(int fd);
    // Copies the file's bytes, as they are now, to standard output. Refuses
    // when the path no longer names the file made here.
    std::string CopyToStandardOutput() const;
    // Whether the file holds the same bytes as the file at `path`.
    bool SameBytesAs(const std::string& path) const;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    int m_slot = -1;  // in the list that the signal handler clears
};

}  // namespace kwhost
