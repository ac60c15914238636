// The plain text of -f, into standard output directly or held until it is
// whole.
#include "plainoutput.h"

#include "messages.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

// The end of standard output, when it is a regular file open there and
// not for appending (another writer could append behind the text, and
// cutting the file back would take its bytes too); -1 otherwise.
off_t EndOfRegularOutput()
{
    struct stat status {};
    int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || (flags & O_APPEND) != 0 || ::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    off_t at = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    return at == status.st_size ? at : -1;
}

// Where a stop signal cuts the file back to, before it ends kwpgp by that
// signal: the launcher's stop, or a Ctrl-C.
off_t g_cutBackTo = 0;

void CutBackAndStop(int signal)
{
    (void)::ftruncate(STDOUT_FILENO, g_cutBackTo);
    // The handler was reset to the default: the signal ends kwpgp as soon as
    // this returns.
    (void)::raise(signal);
}

}  // namespace

bool PlainOutput::Open(std::string& error)
{
    m_start = EndOfRegularOutput();
    m_direct = m_start >= 0;
    if (m_direct) {
        g_cutBackTo = m_start;
        for (std::size_t at = 0; at < std::size(kStopSignals); ++at) {
            struct sigaction cut {};
            cut.sa_handler = CutBackAndStop;
            cut.sa_flags = SA_RESETHAND;
            sigfillset(&cut.sa_mask);
            // A signal that was ignored when kwpgp started stays ignored.
            if (::sigaction(kStopSignals[at], nullptr, &m_previous[at]) == 0 && m_previous[at].sa_handler != SIG_IGN)
                (void)::sigaction(kStopSignals[at], &cut, nullptr);
        }
        return m_file.Open(STDOUT_FILENO, error);
    }
    m_held = EmptyData(error);
    return m_held != nullptr;
}

PlainOutput::~PlainOutput()
{
    std::string ignored;
    if (!m_settled)
        (void)Withdraw(ignored);
}

void PlainOutput::Settle()
{
    if (m_settled)
        return;
    m_settled = true;
    if (m_direct)
        for (std::size_t at = 0; at < std::size(kStopSignals); ++at)
            if (m_previous[at].sa_handler != SIG_IGN)
                (void)::sigaction(kStopSignals[at], &m_previous[at], nullptr);
}

bool PlainOutput::Deliver(std::string& error)
{
    Settle();
    if (m_direct) {
        if (m_file.Failure() == 0)
            return true;
        error = std::string("cannot write the output: ") + std::strerror(m_file.Failure());
    } else {
        CollectedBytes text(std::move(m_held));
        if (WriteAll(STDOUT_FILENO, text.View()))
            return true;
        error = std::string("cannot write the output: ") + std::strerror(errno);
    }
    std::string notTakenBack;
    if (!Withdraw(notTakenBack))
        error += "; " + notTakenBack;
    return false;
}

bool PlainOutput::Withdraw(std::string& error)
{
    Settle();
    if (!m_direct) {
        CollectedBytes wiped(std::move(m_held));
        return true;
    }
    if (::ftruncate(STDOUT_FILENO, m_start) != 0 || ::lseek(STDOUT_FILENO, m_start, SEEK_SET) < 0) {
        error = std::string("cannot take the output back: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace pgpkw::kwpgp
