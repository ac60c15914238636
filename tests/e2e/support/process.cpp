// Child processes and files for the end-to-end tests.
#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

// Owns both ends of a pipe; -1 marks an end that is closed. Pass it by reference: a copy would
// close the same descriptors a second time.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // Close-on-exec keeps the parent's ends out of the child. If the child held the write end
        // of its own input, it would never see end of file there.
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (read >= 0)
            close(read);
        // Forgetting the number keeps the destructor from closing it again, when it may already
        // belong to another file.
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0)
            close(write);
        write = -1;
    }
};

// The pointers borrow the strings' storage, so `texts` must outlive them unchanged. The null at
// the end is what execve needs to find the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Feeds the child's inputs and drains its outputs together, so that neither
// side blocks on a full pipe.
void Exchange(Pipe& in, const std::string& input, Pipe* fd3, const std::string& fd3Text, Pipe& out, Pipe& err,
              ProcessResult& result) {
    std::size_t inputDone = 0;
    std::size_t fd3Done = 0;
    // With nothing to send, closing the end at once gives the child end of file.
    if (input.empty())
        in.CloseWrite();
    if (fd3 && fd3Text.empty())
        fd3->CloseWrite();
    // The outputs alone decide when to stop: input that the child has not taken by then is
    // dropped. A grandchild that inherited an output keeps the loop going until it closes it too.
    while (out.read >= 0 || err.read >= 0) {
        std::vector<pollfd> polled;
        if (in.write >= 0)
            polled.push_back({in.write, POLLOUT, 0});
        if (fd3 && fd3->write >= 0)
            polled.push_back({fd3->write, POLLOUT, 0});
        if (out.read >= 0)
            polled.push_back({out.read, POLLIN, 0});
        if (err.read >= 0)
            polled.push_back({err.read, POLLIN, 0});
        // There is no time limit, so a child that hangs also hangs the test.
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        for (const pollfd& entry : polled) {
            if (entry.revents == 0)
                continue;
            if (entry.fd == in.write || (fd3 && entry.fd == fd3->write)) {
                bool isInput = entry.fd == in.write;
                const std::string& text = isInput ? input : fd3Text;
                std::size_t& done = isInput ? inputDone : fd3Done;
                Pipe& pipe = isInput ? in : *fd3;
                ssize_t written = (entry.revents & POLLOUT) ? write(entry.fd, text.data() + done, text.size() - done) : -1;
                if (written > 0)
                    done += static_cast<std::size_t>(written);
                if (written < 0 || done == text.size())
                    pipe.CloseWrite();
            } else {
                bool isOut = entry.fd == out.read;
                char buffer[65536];
                // At the end of an output poll may report only a hang-up, without POLLIN. read
                // then gives 0 and the end is closed. Data beyond one buffer waits for the next
                // round.
                ssize_t got = read(entry.fd, buffer, sizeof buffer);
                if (got > 0)
                    (isOut ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
                else
                    (isOut ? out : err).CloseRead();
            }
        }
    }
}

}  // namespace

ProcessResult RunProcess(const ProcessRequest& request) {
    Pipe in, out, err;
    std::optional<Pipe> fd3;
    if (request.fd3)
        fd3.emplace();
    // Both lists are made before the fork, so the child has nothing to allocate before execve.
    std::vector<char*> argv = Pointers(request.argv);
    std::vector<char*> envp = Pointers(request.environment);

    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
        // dup2 clears close-on-exec on the copies; every other descriptor
        // of the test program closes at exec.
        dup2(in.read, 0);
        dup2(out.write, 1);
        dup2(err.write, 2);
        // Comes last because 3 may be the number of one of the pipe ends above, which must have
        // its copy before it is replaced.
        if (fd3)
            dup2(fd3->read, 3);
        // execve does not search PATH, so argv[0] must be a usable path.
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program. The caller sees a failed start as exit code 127.
        _exit(127);
    }
    in.CloseRead();
    // While the parent holds a write end of an output, reading it never comes to end of file, and
    // Exchange would not return.
    out.CloseWrite();
    err.CloseWrite();
    if (fd3)
        fd3->CloseRead();

    ProcessResult result;
    Exchange(in, request.input, fd3 ? &*fd3 : nullptr, request.fd3.value_or(""), out, err, result);
    int status = 0;
    // Waiting comes after the outputs are drained; a child blocked on a full pipe would not end. A
    // signal only restarts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL, signal 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string ReadFile(const std::string& path) {
    // Plain reads: /proc files of a process that ends meanwhile fail with
    // ESRCH, which a stream would throw for.
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // An error ends the reading like end of file does, and what was read so far is returned.
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

void WriteFile(const std::string& path, const std::string& contents, unsigned mode) {
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << contents;
        if (!file)
            throw std::runtime_error("cannot write " + path);
    }
    // Set after the stream is closed, and explicitly, so that the umask does not narrow the mode
    // and a file that was there before gets it too.
    chmod(path.c_str(), mode);
}

bool FileExists(const std::string& path) {
    struct stat info;
    // lstat does not follow links, so a dangling symbolic link counts as existing, and so does a
    // directory.
    return lstat(path.c_str(), &info) == 0;
}

std::string MakeScratchDirectory(const std::string& prefix) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/" + prefix + ".XXXXXX";
    // mkdtemp writes the chosen letters over the X's in place, so `pattern` is then the path of
    // the new directory.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    return pattern;
}

void RemoveTree(const std::string& path) {
    // Cleaning up is best effort: a tree that is gone already or cannot be removed does not fail
    // the test.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> LibraryTempFiles(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start: "KW1.TMP" is taken,
        // "AKW1" and "kw1" are not.
        if (name.rfind("KW", 0) == 0)
            names.push_back(name);
    }
    return names;
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty entry in PATH means the current directory: with ":/bin" the name is tried as
        // "./name" first.
        std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

}  // namespace e2e
