// The message queue of the task that this process is.
//
// Messages come from three sources:
// - Posted messages: PostMessage appends to one first-in, first-out queue;
//   PostQuitMessage sets a quit flag that is delivered as WM_QUIT once no
//   other posted message is left, as Windows does. WakeMessageLoop posts
//   WM_NULL to no window, which a loop takes and dispatches as a no-op.
// - UI input: the descriptors (and timeout) that the backend adds to the
//   wait (PrepareInputWait). After the wait its TakeInput turns what the
//   user did into posted key messages; the gui's are GTK's main context.
// - Quit requests: a signal handler's RequestQuit writes to a pipe (quit.cpp)
//   whose read end is polled too; a request ends the child tasks and posts
//   WM_QUIT.
// - Ended child tasks: the task module's TaskWaitDescriptors() become
//   readable when a child process ends. ReapEndedTasks() then destroys the
//   task's windows, forgets the task and posts WM_NULL, so that a loop that
//   waits for a task's window to go sees at once that it has gone.
//
// GetMessage sleeps in one poll(2) over the descriptors of these sources,
// with no timeout of the layer's own (only one that the backend's main
// context asks for): there is no busy loop, and a waiting host uses no CPU. Everything runs on the host's one thread,
// so posting never has to wake a sleeper: whatever posts runs inside the loop. Should poll itself fail, the loop looks
// at the sources every 100 ms instead of spinning.
#include "ui/backend.h"
#include "user/dialog_keys.h"
#include "kernel/kernel.h"
#include "user/queue.h"
#include "user/windows_state.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <poll.h>
#include <thread>

namespace win16::detail {

namespace {

// Yield looks for ended tasks only on every this many calls, so that a copy
// loop that yields per line pays next to nothing.
constexpr unsigned kYieldsPerReapCheck = 64;
// How long a loop whose poll fails waits before it looks again.
constexpr std::chrono::milliseconds kPollRetryDelay{100};

struct Queue {
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    unsigned yields = 0;
};

Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

DWORD MillisecondsSinceStart()
{
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// poll(2), retried when a signal interrupts it; the count of ready
// descriptors, or -errno.
int PollDescriptors(std::vector<pollfd>& descriptors, int timeoutMs)
{
    for (;;) {
        int ready = ::poll(descriptors.data(), descriptors.size(), timeoutMs);
        if (ready >= 0)
            return ready;
        if (errno != EINTR)
            return -errno;
    }
}

bool Ready(const pollfd& descriptor)
{
    return (descriptor.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// A window filter takes the window's messages and those of its children; a
// message to no window (WM_QUIT among them) only passes without a filter. A
// range of 0 to 0 takes every message.
bool PassesFilter(const MSG& msg, HWND window, UINT first, UINT last)
{
    if (window != 0 && (msg.hwnd == 0 || !IsWithin(window, msg.hwnd)))
        return false;
    return (first == 0 && last == 0) || (msg.message >= first && msg.message <= last);
}

bool TakeMessage(MSG* msg, HWND window, UINT first, UINT last, bool remove)
{
    Queue& queue = TheQueue();
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (PassesFilter(*it, window, first, last)) {
            *msg = *it;
            if (remove)
                queue.posted.erase(it);
            return true;
        }
    }
    if (!queue.quitPending)
        return false;
    MSG quit{0, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, MillisecondsSinceStart(), {0, 0}};
    if (!PassesFilter(quit, window, first, last))
        return false;
    *msg = quit;
    if (remove)
        queue.quitPending = false;
    return true;
}

std::vector<pollfd> TaskPollSet()
{
    std::vector<pollfd> descriptors;
    for (int fd : TaskWaitDescriptors())
        descriptors.push_back({fd, POLLIN, 0});
    return descriptors;
}

void CheckEndedTasks()
{
    std::vector<pollfd> descriptors = TaskPollSet();
    if (!descriptors.empty() && PollDescriptors(descriptors, 0) > 0)
        ReapEndedTasks();
}

// poll itself failed (out of memory, say). Rather than spin, the loop waits
// a moment and looks at the sources without it: ReapEndedTasks collects the
// children that have ended by waitpid, and the backend's input is taken as
// if its descriptors were ready, which it reads without blocking.
void ServiceWithoutPoll(int error, Wait wait, std::vector<pollfd>& input)
{
    static bool told = false;
    if (!told) {
        std::fprintf(stderr, "%s: poll failed (%s); the message loop looks at its sources every %d ms\n",
                     program_invocation_short_name, std::strerror(error), static_cast<int>(kPollRetryDelay.count()));
        told = true;
    }
    if (wait == Wait::UntilSomethingHappens)
        std::this_thread::sleep_for(kPollRetryDelay);
    ReapEndedTasks();
    for (pollfd& descriptor : input)
        descriptor.revents = POLLIN;
    Backend().TakeInput(input.data(), input.size());
}

}  // namespace

void ServiceSources(Wait wait)
{
    std::vector<pollfd> descriptors = TaskPollSet();
    std::size_t taskCount = descriptors.size();
    int quit = QuitRequestDescriptor();
    if (quit >= 0)
        descriptors.push_back({quit, POLLIN, 0});
    const std::size_t inputFirst = descriptors.size();
    int timeoutMs = wait == Wait::No ? 0 : -1;
    Backend().PrepareInputWait(descriptors, timeoutMs);

    const int ready = PollDescriptors(descriptors, timeoutMs);
    if (ready < 0) {
        std::vector<pollfd> input(descriptors.begin() + static_cast<std::ptrdiff_t>(inputFirst), descriptors.end());
        ServiceWithoutPoll(-ready, wait, input);
        return;
    }
    bool taskEnded = false;
    for (std::size_t i = 0; i < taskCount; ++i)
        taskEnded = taskEnded || Ready(descriptors[i]);
    if (taskEnded)
        ReapEndedTasks();
    if (quit >= 0 && Ready(descriptors[taskCount]))
        ServiceQuitRequests();
    // Also when nothing is ready: a main context's timeout may have passed.
    Backend().TakeInput(descriptors.data() + inputFirst, descriptors.size() - inputFirst);
}

bool QueueHasMessages()
{
    const Queue& queue = TheQueue();
    return !queue.posted.empty() || queue.quitPending;
}

void ResetQueue()
{
    TheQueue() = Queue{};
}

void WakeMessageLoop()
{
    PostMessage(0, WM_NULL, 0, 0);
}

}  // namespace win16::detail

using namespace win16::detail;

// GetMessage: the first message that passes the filters, removed from the
// queue; sleeps until there is one. 0 for WM_QUIT (which is removed too),
// else TRUE. The outside sources are looked at first each time, so that a
// busy queue does not hide an ended task.
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last)
{
    if (msg == nullptr)
        return FALSE;
    ServiceSources(Wait::No);
    while (!TakeMessage(msg, window, first, last, true))
        ServiceSources(Wait::UntilSomethingHappens);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// PeekMessage: as GetMessage, but never sleeps; PM_REMOVE takes the message
// out of the queue. TRUE when there was one, WM_QUIT included.
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove)
{
    if (msg == nullptr)
        return FALSE;
    ServiceSources(Wait::No);
    return TakeMessage(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// PostMessage: to a window of this task, or (window 0) to the task itself.
// FALSE for a window that does not exist.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != 0 && !IsWindow(window))
        return FALSE;
    TheQueue().posted.push_back({window, message, wParam, lParam, MillisecondsSinceStart(), {0, 0}});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    Queue& queue = TheQueue();
    queue.quitPending = true;
    queue.quitCode = exitCode;
}

// SendMessage: calls the window's procedure at once; 0 for no window.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Window* record = FindWindowRecord(window);
    if (record == nullptr || record->proc == nullptr)
        return 0;
    return record->proc(window, message, wParam, lParam);
}

// TranslateMessage: WM_KEYDOWN of a key that types a character posts the
// WM_CHAR for it. TRUE when it did.
BOOL TranslateMessage(const MSG* msg)
{
    if (msg == nullptr || msg->message != WM_KEYDOWN)
        return FALSE;
    std::optional<char> character = CharacterOfKey(msg->wParam, ShiftHeld(msg->lParam));
    if (!character)
        return FALSE;
    PostMessage(msg->hwnd, WM_CHAR, static_cast<BYTE>(*character), msg->lParam);
    return TRUE;
}

// DispatchMessage: the window procedure's answer; a message to no window
// (WM_NULL from WakeMessageLoop, a task's own message) or to a window that
// has gone is dropped.
LONG DispatchMessage(const MSG* msg)
{
    if (msg == nullptr || msg->hwnd == 0)
        return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Yield: the children are processes of their own and run anyway; what is
// left to do is to notice ended tasks now and then.
void Yield()
{
    Queue& queue = TheQueue();
    if (++queue.yields % kYieldsPerReapCheck == 0)
        CheckEndedTasks();
}
