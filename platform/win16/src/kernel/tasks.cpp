// Tasks: the calling process is one task; every program that ShellExecute
// starts becomes another, with its own instance, until it ends.
//
// A child task is watched through a pidfd, which becomes readable when the
// child ends. The message queue polls those descriptors while GetMessage
// waits and then calls ReapEndedTasks, which collects the child's status,
// has the window manager destroy its windows, forgets the task and has the
// loop woken. Nothing here polls on its own or keeps a timer, and nothing
// here knows windows: USER's hooks do that part.
#include "kernel/kernel.h"
#include "kernel/kernel_fd.h"
#include "test_hooks.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace win16::detail {
namespace {

struct Task {
    HTASK id;
    pid_t pid;
    UniqueFd pidfd;
    HINSTANCE instance;
    std::string modulePath;
    bool ending = false;  // EndChildTasks has sent SIGTERM to its group
};

std::vector<Task> g_tasks;
HTASK g_currentOverride = 0;
// Set while the layer loads, before any task can start.
constinit UserHooks g_userHooks{};

// 16 bits of the pid: stable for the process, and different between the
// processes that run at the same time in all but rare cases.
HTASK TaskIdForPid(pid_t pid)
{
    const auto id = static_cast<HTASK>(pid & 0xFFFF);
    return id != 0 ? id : 0xFFFF;
}

bool IsChildTask(HTASK id)
{
    return std::any_of(g_tasks.begin(), g_tasks.end(), [id](const Task& task) { return task.id == id; });
}

enum class ChildState { Running, Ended };

// The group of a child that was asked to end goes with it: while the ended
// child is not collected, its pid still names the group, and no other
// process can have taken it.
void KillGroupOfEndedChild(pid_t pid)
{
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
        ::killpg(pid, SIGKILL);
}

// Collects the child's status if it has ended. A child that is no longer
// ours to wait for (someone else reaped it) has ended too.
ChildState CollectIfEnded(const Task& task)
{
    const pid_t pid = task.pid;
    if (task.ending)
        KillGroupOfEndedChild(pid);
    int status = 0;
    pid_t result;
    do
        result = ::waitpid(pid, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == pid || (result < 0 && errno == ECHILD))
        return ChildState::Ended;
    return ChildState::Running;
}

void Forget(Task& task)
{
    if (g_userHooks.destroyTaskWindows != nullptr)
        g_userHooks.destroyTaskWindows(task.id);
    ReleaseInstanceHandle(task.instance);
}

}  // namespace

void RegisterUserHooks(const UserHooks& hooks)
{
    g_userHooks = hooks;
}

// The pid stays the child's until it is collected, so killing by pid is exact.
void EndAndCollect(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

HTASK AddTask(pid_t pid, int pidfd, HINSTANCE instance, std::string modulePath)
{
    HTASK id = TaskIdForPid(pid);
    while (id == 0 || id == GetCurrentTask() || IsChildTask(id))
        id = static_cast<HTASK>(id + 1);
    g_tasks.push_back(Task{id, pid, UniqueFd(pidfd), instance, std::move(modulePath)});
    return id;
}

const std::string* TaskModulePath(HINSTANCE instance)
{
    const auto task = std::find_if(g_tasks.begin(), g_tasks.end(),
                                   [instance](const Task& each) { return each.instance == instance; });
    return task != g_tasks.end() ? &task->modulePath : nullptr;
}

std::vector<int> TaskWaitDescriptors()
{
    std::vector<int> descriptors;
    descriptors.reserve(g_tasks.size());
    for (const Task& task : g_tasks)
        descriptors.push_back(task.pidfd.Get());
    return descriptors;
}

void ReapEndedTasks()
{
    std::vector<Task> ended;
    for (auto task = g_tasks.begin(); task != g_tasks.end();) {
        if (CollectIfEnded(*task) == ChildState::Ended) {
            ended.push_back(std::move(*task));
            task = g_tasks.erase(task);
        } else {
            ++task;
        }
    }
    // The list is settled before the window manager is called back.
    for (Task& task : ended)
        Forget(task);
    if (!ended.empty() && g_userHooks.wakeMessageLoop != nullptr)
        g_userHooks.wakeMessageLoop();
}

// Each child leads a process group of its own (shell_spawn.cpp), so the
// signal reaches what it started too.
void EndChildTasks()
{
    for (Task& task : g_tasks) {
        ::killpg(task.pid, task.ending ? SIGKILL : SIGTERM);
        task.ending = true;
    }
}

void OverrideCurrentTask(HTASK task)
{
    g_currentOverride = task;
}

void ResetTasks()
{
    std::vector<Task> running = std::move(g_tasks);
    g_tasks.clear();
    for (Task& task : running) {
        EndAndCollect(task.pid);
        Forget(task);
    }
    g_currentOverride = 0;
}

}  // namespace win16::detail

using namespace win16::detail;

// GetCurrentTask: the calling process's task, a nonzero 16-bit identifier
// derived from its pid (or the one the test library set).
WIN16_API HTASK GetCurrentTask()
{
    return g_currentOverride != 0 ? g_currentOverride : TaskIdForPid(::getpid());
}

// IsTask: the calling process's task, or a child task that has not been
// reaped yet.
WIN16_API BOOL IsTask(HTASK task)
{
    return task != 0 && (task == GetCurrentTask() || IsChildTask(task));
}
