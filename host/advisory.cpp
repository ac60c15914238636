// Telling the library's advisory apart from a look-alike. A sender can write
// the advisory's lines into the mail, around the PGP block or inside the
// encrypted text; the library dash-escapes every such line that begins a
// line. The library's own last line always begins a line (it follows the
// verdict line's CR LF), so it is the one line of the message that begins
// with the EndPGPAdvise text; its first line may stand behind PGP's text on
// the same line, when that text does not end with a line feed. A look-alike
// inside a line is never taken, and a message with more than one candidate
// is refused rather than guessed at.
#include "advisory.h"

#include "pgpkw/exports.h"
#include "posix/io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kwhost {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Where the advisory stands: [start, end), and its verdict line.
struct Found {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view verdictLine;
};

std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// The one line that begins with the end marker, or none; an error when there
// are more.
std::optional<std::size_t> FindEndLine(std::string_view text, std::string_view end, std::string& error)
{
    std::optional<std::size_t> found;
    for (std::size_t line = 0; line < text.size();) {
        if (text.substr(line).starts_with(end)) {
            if (found) {
                error = "more than one line begins with the advisory's last line, so the library's cannot be told";
                return std::nullopt;
            }
            found = line;
        }
        std::size_t feed = text.find('\n', line);
        if (feed == std::string_view::npos)
            break;
        line = feed + 1;
    }
    return found;
}

// The three lines that end at the end-marker line at `endLine`, as the
// library writes them; none when the bytes there are not the advisory.
std::optional<Found> AdvisoryAt(std::string_view text, std::size_t endLine, const LibrarySettings& settings)
{
    std::string endText = settings.endAdvise + std::string(kLineEnd);
    if (text.substr(endLine, endText.size()) != endText || endLine < kLineEnd.size() ||
        text.substr(endLine - kLineEnd.size(), kLineEnd.size()) != kLineEnd)
        return std::nullopt;
    std::size_t verdictEnd = endLine - kLineEnd.size();
    std::size_t feed = verdictEnd == 0 ? std::string_view::npos : text.rfind('\n', verdictEnd - 1);
    if (feed == std::string_view::npos)
        return std::nullopt;
    std::size_t verdictStart = feed + 1;
    std::string beginText = settings.beginAdvise + std::string(kLineEnd);
    if (verdictStart < beginText.size() ||
        text.substr(verdictStart - beginText.size(), beginText.size()) != beginText ||
        verdictEnd - verdictStart >= pgpkw::kVerdictLineSize)
        return std::nullopt;
    return Found{verdictStart - beginText.size(), endLine + endText.size(),
                 text.substr(verdictStart, verdictEnd - verdictStart)};
}

// Takes [start, end) out of the file: the bytes behind it move up, from the
// mapping (each is read before anything is written over it), and the file
// is cut.
std::string CutOut(int fd, std::string_view text, const Found& found, const std::string& path)
{
    std::string_view behind = text.substr(found.end);
    if (!pgpkw::posix::WriteAllAt(fd, behind.data(), behind.size(), static_cast<off_t>(found.start)))
        return Errno(path);
    if (::ftruncate(fd, static_cast<off_t>(found.start + behind.size())) != 0)
        return Errno(path);
    return {};
}

class Mapping {
public:
    Mapping(int fd, std::size_t size) : m_size(size)
    {
        if (size > 0)
            m_data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping()
    {
        if (m_data != MAP_FAILED && m_data != nullptr)
            ::munmap(m_data, m_size);
    }
    bool Failed() const { return m_data == MAP_FAILED; }
    std::string_view Text() const
    {
        return m_data == nullptr || m_data == MAP_FAILED ? std::string_view()
                                                         : std::string_view(static_cast<const char*>(m_data), m_size);
    }

private:
    void* m_data = nullptr;
    std::size_t m_size;
};

}  // namespace

std::string MoveAdvisory(const std::string& path, int fd, const LibrarySettings& settings)
{
    if (settings.endAdvise.empty())
        return "the settings' EndPGPAdvise is empty, so the advisory cannot be told from the text";
    int file = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0)
        return Errno(path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{file};
    struct stat status {};
    if (::fstat(file, &status) != 0)
        return Errno(path);
    if (!S_ISREG(status.st_mode))
        return path + ": not a regular file, so the advisory cannot be taken out of it";
    Mapping mapping(file, static_cast<std::size_t>(status.st_size));
    if (mapping.Failed())
        return Errno(path);
    std::string_view text = mapping.Text();

    std::string error;
    std::optional<std::size_t> endLine = FindEndLine(text, settings.endAdvise, error);
    if (!error.empty())
        return path + ": " + error;
    if (!endLine)
        return {};
    std::optional<Found> found = AdvisoryAt(text, *endLine, settings);
    if (!found)
        return path + ": a line begins with the advisory's last line, but the library's advisory is not there";
    std::string lines =
        settings.beginAdvise + "\n" + std::string(found->verdictLine) + "\n" + settings.endAdvise + "\n";
    if (!pgpkw::posix::WriteAll(fd, lines.data(), lines.size()))
        return Errno("cannot write the advisory to descriptor " + std::to_string(fd));
    return CutOut(file, text, *found, path);
}

}  // namespace kwhost
