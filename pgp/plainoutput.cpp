// The plain text of -f, into standard output directly or held until it is
// whole.
#include "plainoutput.h"

#include "messages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

}  // namespace

bool PlainOutput::Open(std::string& error)
{
    m_start = EndOfRegularOutput();
    m_direct = m_start >= 0;
    if (m_direct)
        return m_file.Open(STDOUT_FILENO, error);
    m_held = EmptyData(error);
    return m_held != nullptr;
}

PlainOutput::~PlainOutput()
{
    std::string ignored;
    if (!m_settled)
        (void)Withdraw(ignored);
}

bool PlainOutput::Deliver(std::string& error)
{
    m_settled = true;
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
    m_settled = true;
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
