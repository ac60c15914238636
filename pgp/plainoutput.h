// Where -f puts the plain text while GnuPG writes it. It may reach standard
// output only when the whole message checked out: GnuPG learns of altered
// ciphertext only at its end, and nothing of a message that failed may look
// like its text. Standard output that is a regular file open at its end, as
// the launcher gives it, takes the text as it comes, and a message that fails
// is cut off it again; so the text needs no room in memory, however long.
// Any other standard output (a pipe, a terminal) gets the text only at the
// end, held in memory until then. A stop signal (SIGINT, SIGTERM, SIGHUP)
// that comes while the text goes into the file cuts the file back before it
// ends kwpgp.
#pragma once

#include "gpgmecontext.h"

#include <gpgme.h>

#include <csignal>
#include <iterator>
#include <string>
#include <sys/types.h>

namespace pgpkw::kwpgp {

class PlainOutput {
public:
    PlainOutput() = default;
    PlainOutput(const PlainOutput&) = delete;
    PlainOutput& operator=(const PlainOutput&) = delete;
    // Takes back what was written, unless it was delivered.
    ~PlainOutput();

    bool Open(std::string& error);
    // Where GnuPG writes the text.
    gpgme_data_t Target() const { return m_direct ? m_file.Get() : m_held.get(); }
    // The errno of a failed write into the file; 0 when none failed.
    int WriteFailure() const { return m_direct ? m_file.Failure() : 0; }

    // The text is whole: the held text is written out. False, with the
    // reason, when it could not be; what was written is then taken back.
    bool Deliver(std::string& error);
    // The message failed: the file is cut back to where it ended before.
    // False, with the reason, when that failed.
    bool Withdraw(std::string& error);

private:
    // Delivered or withdrawn: the stop signals are as they were again.
    void Settle();

    bool m_direct = false;
    bool m_settled = false;
    off_t m_start = 0;
    static constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[std::size(kStopSignals)]{};
    DescriptorData m_file;
    Data m_held;
};

}  // namespace pgpkw::kwpgp
