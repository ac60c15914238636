// fakepgp: a scripted stand-in for the PGP program, for tests that must make
// PGP answer in a given way. It is told what to do by environment variables,
// or by the same settings as KEY=VALUE lines in a script file, and does it in
// this order:
//
//   FAKEPGP_SCRIPT=path        read settings from this file first, one
//                              KEY=VALUE a line; a key there wins over the
//                              same variable in the environment
//   FAKEPGP_RECORD=path        append a record of the run to this file:
//                              arguments, current directory, environment, open
//                              descriptors, SIGINT disposition (the format and
//                              its parser are in fakepgp_record.h)
//   FAKEPGP_CAT_FILE=path      put that file's content, as it is while this
//                              runs, into the record; "%PPID%" in the path
//                              stands for the parent's process id
//   FAKEPGP_SCAN_CMDLINES=text read every /proc/*/cmdline; if one contains the
//                              text, say so on standard error and exit 99
//   FAKEPGP_SCAN_PROC_HEX=hex  the same for the text that the hex digits spell
//                              (so that the setting does not hold it), in every
//                              /proc/*/cmdline, and in the /proc/*/environ of
//                              every process of this run (those whose
//                              environment holds this FAKEPGP_RECORD entry:
//                              tests running beside it may use the same text)
//
// The record holds what PGP read as its pass phrase: the first line on the
// descriptor that PGPPASSFD names, when it is set.
//   FAKEPGP_STDERR=text        write the text to standard error
//   FAKEPGP_STDOUT=text        write the text to standard output
//   FAKEPGP_STDOUT_FILE=path   copy that file's bytes to standard output
//   FAKEPGP_STDERR_FILE=path   copy that file's bytes to standard error
//   FAKEPGP_COPY_STDIN=1       copy standard input to standard output
//   FAKEPGP_RUN=command        run the command with /bin/sh -c and wait for it
//   FAKEPGP_SLEEP_MS=n         sleep n milliseconds
//   FAKEPGP_KILL_PARENT=n      send signal n to the parent (the launcher)
//   FAKEPGP_SIGNAL=n           raise signal n (as its disposition was
//                              inherited: ignored stays ignored)
//   FAKEPGP_EXIT=n             exit with code n (0 when not given)
//
// Texts take the escapes \n, \r, \t, \\ and \xHH. A setting that cannot be
// carried out (a file that cannot be read, say) ends the run with exit code
// 98 and a message on standard error.
#include "fakepgp_record.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kCannotComply = 98;
constexpr int kSecretOnCommandLine = 99;

std::map<std::string, std::string> g_script;

const char* Setting(const char* name)
{
    auto found = g_script.find(name);
    if (found != g_script.end())
        return found->second.c_str();
    return std::getenv(name);
}

void WriteAll(int fd, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        written += static_cast<std::size_t>(put);
    }
}

[[noreturn]] void Fail(const std::string& what)
{
    WriteAll(2, "fakepgp: " + what + "\n");
    std::exit(kCannotComply);
}

std::optional<std::string> ReadWhole(const char* path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            content.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    return content;
}

std::string ReadRequired(const char* path)
{
    std::optional<std::string> content = ReadWhole(path);
    if (!content)
        Fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    return *content;
}

void LoadScript(const char* path)
{
    std::string content = ReadRequired(path);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            g_script[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
}

// Taken before anything is opened, so the list holds only what was inherited.
std::vector<int> OpenHandles()
{
    std::vector<int> handles;
    DIR* directory = ::opendir("/proc/self/fd");
    if (!directory)
        return handles;
    while (dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        int handle = std::atoi(entry->d_name);
        if (handle != ::dirfd(directory))
            handles.push_back(handle);
    }
    ::closedir(directory);
    std::sort(handles.begin(), handles.end());
    return handles;
}

const char* InterruptDisposition()
{
    struct sigaction current {};
    ::sigaction(SIGINT, nullptr, &current);
    if (current.sa_handler == SIG_DFL)
        return "default";
    return current.sa_handler == SIG_IGN ? "ignored" : "handled";
}

std::string ExpandParentId(std::string path)
{
    static constexpr char kParentId[] = "%PPID%";
    std::size_t found = path.find(kParentId);
    if (found != std::string::npos)
        path.replace(found, sizeof kParentId - 1, std::to_string(::getppid()));
    return path;
}

// The first line on the descriptor that PGPPASSFD names, as PGP reads its
// pass phrase; nothing when the descriptor cannot be read.
std::optional<std::string> ReadPassPhraseDescriptor()
{
    const char* name = std::getenv("PGPPASSFD");
    if (name == nullptr)
        return std::nullopt;
    int fd = std::atoi(name);
    std::string line;
    char c;
    for (;;) {
        ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0 || c == '\n')
            return line;
        line += c;
    }
}

void AppendRecord(const char* path, int argc, char** argv, const std::vector<int>& handles)
{
    std::string record = "record\n";
    auto add = [&record](const char* key, const std::string& value) {
        record += key;
        record += ' ';
        record += fakepgp::EscapeRecordValue(value);
        record += '\n';
    };
    add("argv0", argv[0]);
    for (int i = 1; i < argc; ++i)
        add("arg", argv[i]);
    char cwd[4096];
    add("cwd", ::getcwd(cwd, sizeof cwd) ? cwd : "");
    for (char** entry = environ; *entry; ++entry)
        add("env", *entry);
    std::string handleList;
    for (int handle : handles)
        handleList += (handleList.empty() ? "" : " ") + std::to_string(handle);
    add("handles", handleList);
    add("sigint", InterruptDisposition());
    if (std::optional<std::string> passPhrase = ReadPassPhraseDescriptor())
        add("passfd", *passPhrase);
    if (const char* catPath = Setting("FAKEPGP_CAT_FILE"))
        if (std::optional<std::string> content = ReadWhole(ExpandParentId(catPath).c_str()))
            add("catfile", *content);
    record += "end\n";

    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
    WriteAll(fd, record);
    ::close(fd);
}

std::string FromHex(const std::string& hex)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
}

void ScanProcesses(const std::string& secret, std::initializer_list<const char*> files)
{
    const char* record = std::getenv("FAKEPGP_RECORD");
    const std::string family = record != nullptr ? std::string(1, '\0') + "FAKEPGP_RECORD=" + record + '\0' : "";
    DIR* proc = ::opendir("/proc");
    if (!proc)
        Fail("cannot read /proc");
    while (dirent* entry = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        for (const char* file : files) {
            std::string path = std::string("/proc/") + entry->d_name + "/" + file;
            // A process may end while the scan runs.
            std::optional<std::string> content = ReadWhole(path.c_str());
            if (content && std::strcmp(file, "environ") == 0 && !family.empty() &&
                ('\0' + *content).find(family) == std::string::npos)
                continue;
            if (content && content->find(secret) != std::string::npos) {
                WriteAll(2, std::string("fakepgp: the secret is in ") + path + "\n");
                std::exit(kSecretOnCommandLine);
            }
        }
    }
    ::closedir(proc);
}

// Raises `signal` with the disposition that this program inherited. A handler
// can only be the run time's own (a sanitizer's, for SIGSEGV), which would end
// the program its own way; it goes back to the default first.
void RaiseInherited(int signal)
{
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)
        std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void CopyStandardInput()
{
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        WriteAll(1, std::string(buffer, static_cast<std::size_t>(got)));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> handles = OpenHandles();
    if (const char* script = std::getenv("FAKEPGP_SCRIPT"))
        LoadScript(script);

    if (const char* record = Setting("FAKEPGP_RECORD"))
        AppendRecord(record, argc, argv, handles);
    if (const char* secret = Setting("FAKEPGP_SCAN_CMDLINES"); secret && *secret)
        ScanProcesses(secret, {"cmdline"});
    if (const char* hex = Setting("FAKEPGP_SCAN_PROC_HEX"); hex && *hex)
        ScanProcesses(FromHex(hex), {"cmdline", "environ"});
    if (const char* text = Setting("FAKEPGP_STDERR"))
        WriteAll(2, fakepgp::Unescape(text));
    if (const char* text = Setting("FAKEPGP_STDOUT"))
        WriteAll(1, fakepgp::Unescape(text));
    if (const char* path = Setting("FAKEPGP_STDOUT_FILE"))
        WriteAll(1, ReadRequired(path));
    if (const char* path = Setting("FAKEPGP_STDERR_FILE"))
        WriteAll(2, ReadRequired(path));
    if (const char* copy = Setting("FAKEPGP_COPY_STDIN"); copy && std::strcmp(copy, "1") == 0)
        CopyStandardInput();
    if (const char* command = Setting("FAKEPGP_RUN")) {
        pid_t child = ::fork();
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (const char* milliseconds = Setting("FAKEPGP_SLEEP_MS")) {
        long ms = std::atol(milliseconds);
        timespec pause{ms / 1000, (ms % 1000) * 1000000};
        while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    if (const char* signal = Setting("FAKEPGP_KILL_PARENT"))
        ::kill(::getppid(), std::atoi(signal));
    if (const char* signal = Setting("FAKEPGP_SIGNAL"))
        RaiseInherited(std::atoi(signal));
    const char* exitCode = Setting("FAKEPGP_EXIT");
    return exitCode ? std::atoi(exitCode) : 0;
}
