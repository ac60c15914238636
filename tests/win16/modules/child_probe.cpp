// A program for the ShellExecute tests: writes what it was started with to the
// file named by WIN16_PROBE_REPORT (the environment is inherited) and exits.
//   cwd=<working directory>
//   arg=<argv[i]>        one line per argument, argv[0] first
//   stdin=<what descriptor 0 is>
//   fds=<every open descriptor, ascending>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    std::fprintf(report, "\n");
    return std::fclose(report) == 0 ? 0 : 5;
}
