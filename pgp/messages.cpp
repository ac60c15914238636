// Writing kwpgp's messages and results.
#include "messages.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace pgpkw::kwpgp {

bool WriteAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void Say(std::string_view line)
{
    std::string whole(line);
    whole += '\n';
    (void)WriteAll(STDERR_FILENO, whole);
}

void SayFailure(std::string_view what)
{
    Say(std::string("kwpgp: ") + std::string(what));
}

std::string FormatTime(long seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32];
    if (::gmtime_r(&time, &parts) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0)
        return "(unknown time)";
    return text;
}

}  // namespace pgpkw::kwpgp
