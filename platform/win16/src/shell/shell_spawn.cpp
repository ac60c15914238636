// Starting a program as a child process, with the result known before the
// call returns.
//
// posix_spawn (glibc's runs the child on the caller's memory until exec, so
// the cost does not grow with the host's size, and it returns exec's error):
// a process group of its own, no signal blocked, working directory,
// standard input from /dev/null, standard error and the hand-over
// descriptor where the caller asked, every other descriptor above those
// closed. Caught signals are at their default in the child, ignored ones
// stay ignored, as across any exec. What can fail in the parent (the
// directory, /dev/null, the copies) is done there first, so that its stage
// is known.
#include "kernel/kernel_fd.h"
#include "shell/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace win16::detail {
namespace {

// A descriptor among 0 to 3 would be overwritten in the child by the
// standard streams or the hand-over; keep the parent's ends above them.
UniqueFd MovedAboveFixedDescriptors(UniqueFd fd)
{
    if (!fd.Valid() || fd.Get() > kHandOverDescriptor)
        return fd;
    return UniqueFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, kHandOverDescriptor + 1));
}

// A copy above the fixed descriptors of a descriptor the caller owns; -1 stays -1.
UniqueFd CopyAboveFixedDescriptors(int fd)
{
    if (fd < 0)
        return UniqueFd();
    return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, kHandOverDescriptor + 1));
}

SpawnOutcome Failed(SpawnStage stage, int error)
{
    return {-1, stage, error};
}

class FileActions {
public:
    FileActions()
    {
        m_error = ::posix_spawn_file_actions_init(&m_actions);
        m_initialised = m_error == 0;
    }
    ~FileActions()
    {
        if (m_initialised)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void Duplicate(int from, int to) { Add(::posix_spawn_file_actions_adddup2(&m_actions, from, to)); }
    void ChangeDirectory(int directory) { Add(::posix_spawn_file_actions_addfchdir_np(&m_actions, directory)); }
    void CloseFrom(int first) { Add(::posix_spawn_file_actions_addclosefrom_np(&m_actions, first)); }
    int Error() const { return m_error; }
    const posix_spawn_file_actions_t* Get() const { return &m_actions; }

private:
    void Add(int error)
    {
        if (m_error == 0)
            m_error = error;
    }
    posix_spawn_file_actions_t m_actions;
    int m_error = 0;
    bool m_initialised = false;
};

class Attributes {
public:
    Attributes()
    {
        m_error = ::posix_spawnattr_init(&m_attributes);
        m_initialised = m_error == 0;
        // A process group of its own: the terminal's Ctrl-C reaches only the
        // host, which decides, and EndChildTasks reaches the child's own
        // children.
        if (m_error == 0)
            m_error = ::posix_spawnattr_setpgroup(&m_attributes, 0);
        sigset_t none;
        sigemptyset(&none);
        if (m_error == 0)
            m_error = ::posix_spawnattr_setsigmask(&m_attributes, &none);
        if (m_error == 0)
            m_error = ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    }
    ~Attributes()
    {
        if (m_initialised)
            ::posix_spawnattr_destroy(&m_attributes);
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    int Error() const { return m_error; }
    const posix_spawnattr_t* Get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
    int m_error = 0;
    bool m_initialised = false;
};

}  // namespace

SpawnOutcome SpawnChild(const std::string& program, const std::vector<std::string>& arguments, const char* directory,
                        const ChildExtras& extras)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : extras.environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // The directory is opened here, so that its failure is told from the
    // program's; the child changes into it by descriptor.
    UniqueFd workingDirectory;
    if (directory != nullptr && *directory != '\0') {
        workingDirectory = MovedAboveFixedDescriptors(UniqueFd(::open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC)));
        if (!workingDirectory.Valid())
            return Failed(SpawnStage::Directory, errno);
    }
    const UniqueFd null = MovedAboveFixedDescriptors(UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
    const UniqueFd standardError = CopyAboveFixedDescriptors(extras.standardError);
    const UniqueFd handOver = CopyAboveFixedDescriptors(extras.handOver);
    if (!null.Valid() || (extras.standardError >= 0 && !standardError.Valid()) ||
        (extras.handOver >= 0 && !handOver.Valid()))
        return Failed(SpawnStage::Descriptors, errno);

    // Every source descriptor is above the hand-over descriptor, so closing
    // from the first descriptor not given keeps only the fixed ones.
    FileActions actions;
    if (workingDirectory.Valid())
        actions.ChangeDirectory(workingDirectory.Get());
    actions.Duplicate(null.Get(), STDIN_FILENO);
    if (standardError.Valid())
        actions.Duplicate(standardError.Get(), STDERR_FILENO);
    if (handOver.Valid())
        actions.Duplicate(handOver.Get(), kHandOverDescriptor);
    actions.CloseFrom(handOver.Valid() ? kHandOverDescriptor + 1 : STDERR_FILENO + 1);
    if (actions.Error() != 0)
        return Failed(SpawnStage::Descriptors, actions.Error());
    const Attributes attributes;
    if (attributes.Error() != 0)
        return Failed(SpawnStage::Fork, attributes.Error());

    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), actions.Get(), attributes.Get(), argv.data(),
                                    extras.environment.empty() ? environ : envp.data());
    if (error != 0)
        return Failed(SpawnStage::Exec, error);
    return {pid, SpawnStage::Started, 0};
}

}  // namespace win16::detail
