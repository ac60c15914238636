// A program for the ShellExecute tests: writes what it was started with to the
// file named by WIN16_PROBE_REPORT (the environment is inherited) and exits.
//   cwd=<working directory>
//   arg=<argv[i]>        one line per argument, argv[0] first
//   stdin=<what descriptor 0 is>
//   fds=<every open descriptor, ascending>
//   stderr=<what descriptor 2 is>
//   env=<NAME>=<value> or env=<NAME> unset, for each NAME of WIN16_PROBE_SHOW
//                        (names separated by ':')
//   handover=<bytes>     what the descriptor that PROBE_HANDOVER names holds,
//                        when that variable is set
//   blocked=<hex> ignored=<hex> group=own|other
//                        the signal masks of /proc/self/status and whether
//                        the probe leads its own process group, when
//                        WIN16_PROBE_SIGNALS is set
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The hex digits of a line "Name:\t<hex>" of /proc/self/status.
std::string StatusMask(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(name + ":"))
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    const char* reportPath = std::getenv("WIN16_PROBE_REPORT");
    if (reportPath == nullptr)
        return 2;

    std::vector<int> open;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(fds))
                open.push_back(std::atoi(entry->d_name));
        ::closedir(fds);
    }
    std::sort(open.begin(), open.end());
    char in[256] = {};
    [[maybe_unused]] const ssize_t inLength = ::readlink("/proc/self/fd/0", in, sizeof in - 1);
    char err[256] = {};
    [[maybe_unused]] const ssize_t errLength = ::readlink("/proc/self/fd/2", err, sizeof err - 1);
    char cwd[4096] = {};
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return 3;

    std::FILE* report = std::fopen(reportPath, "w");
    if (report == nullptr)
        return 4;
    std::fprintf(report, "cwd=%s\n", cwd);
    for (int i = 0; i < argc; ++i)
        std::fprintf(report, "arg=%s\n", argv[i]);
    std::fprintf(report, "stdin=%s\nfds=", in);
    for (std::size_t i = 0; i < open.size(); ++i)
        std::fprintf(report, i == 0 ? "%d" : " %d", open[i]);
    std::fprintf(report, "\nstderr=%s\n", err);
    if (const char* show = std::getenv("WIN16_PROBE_SHOW")) {
        std::string names = show;
        for (std::size_t start = 0; start <= names.size();) {
            std::size_t end = std::min(names.find(':', start), names.size());
            const std::string name = names.substr(start, end - start);
            const char* value = std::getenv(name.c_str());
            if (value != nullptr)
                std::fprintf(report, "env=%s=%s\n", name.c_str(), value);
            else
                std::fprintf(report, "env=%s unset\n", name.c_str());
            start = end + 1;
        }
    }
    if (const char* handOver = std::getenv("PROBE_HANDOVER")) {
        std::string bytes;
        char buffer[256];
        for (ssize_t got; (got = ::read(std::atoi(handOver), buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
        std::fprintf(report, "handover=%s\n", bytes.c_str());
    }
    if (std::getenv("WIN16_PROBE_SIGNALS") != nullptr)
        std::fprintf(report, "blocked=%s\nignored=%s\ngroup=%s\n", StatusMask("SigBlk").c_str(),
                     StatusMask("SigIgn").c_str(), ::getpgrp() == ::getpid() ? "own" : "other");
    return std::fclose(report) == 0 ? 0 : 5;
}
