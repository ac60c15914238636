// What every operation does around its PGP run, in one place: the texts of
// the job are checked, the host's paths made whole, an output that is the
// input refused, the capture file made, PGP run, and its messages reported.
#pragma once

#include "files/scopedtemp.h"
#include "job/argcheck.h"
#include "job/jobrunner.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace pgpkw {

// The host's files of an operation; null for the one it does not have.
struct HostFiles {
    const char* input = nullptr;
    const char* output = nullptr;
};

class PreparedJob {
public:
    // The checks' boxes and the report are owned by `owner`: the host
    // window, or the dialog that the operation runs in.
    PreparedJob(const JobSite& site, HWND owner);
    explicit PreparedJob(const JobSite& site) : PreparedJob(site, site.owner) {}
    PreparedJob(const PreparedJob&) = delete;
    PreparedJob& operator=(const PreparedJob&) = delete;

    // Checks the host's paths that `files` gives ("Input file name",
    // "Output file name"), then `texts`, then the PGP path and the temp
    // directory (by `tempRule`); makes the host's paths whole; refuses an
    // output that names the input. False after the box: nothing may run.
    bool Prepare(const HostFiles& files, std::initializer_list<CheckedText> texts = {},
                 TextRule tempRule = TextRule::Path);

    // The whole paths of the host's files, once prepared.
    const char* Input() const { return m_input.c_str(); }
    const char* Output() const { return m_output.c_str(); }

    // The capture file, made at the first call: PGP's messages, or its
    // answer. A failed creation has been shown; the name is used all the
    // same.
    const char* Capture();
    // RunJob with the capture file.
    JobOutcome Run(const JobRequest& request);
    // The report dialog: `message` over the capture file.
    void Report(const char* message);

private:
    JobSite m_site;
    HWND m_owner;
    std::string m_input;
    std::string m_output;
    std::optional<ScopedTempFile> m_capture;
};

}  // namespace pgpkw
