// What the layer's modules tell each other and nobody else: the task module
// (child processes started by ShellExecute) and the window manager with its
// message queue meet here.
#pragma once

#include "win16/windows.h"

#include <vector>

namespace win16::detail {

// ---- provided by the window manager (windows.cpp) -------------------------
// The top-level window of a task started by ShellExecute (its DOS window).
HWND CreateTaskWindow(HTASK task, HINSTANCE instance, const char* title, int show);
// Destroys every top-level window that belongs to the task.
void DestroyTaskWindows(HTASK task);
// Wakes a waiting GetMessage: posts WM_NULL to no window.
void WakeMessageLoop();
// For test::Reset: an empty queue, no task windows, the default screen and
// cursor, no queued dialog handlers or box answers, cleared UI records. The
// caller's own windows stay.
void ResetWindowManager();

// ---- provided by the task module (tasks.cpp) -------------------------------
// Descriptors that become readable when a child task ends (pidfds); the
// message queue polls them while it waits.
std::vector<int> TaskWaitDescriptors();
// Reaps every child that has ended: its windows are destroyed, its task and
// instance are gone, and the message loop is woken.
void ReapEndedTasks();
// Ends every child task: SIGTERM to its process group on the first call,
// SIGKILL on a later one. The tasks go as they end, through ReapEndedTasks.
void EndChildTasks();

// ---- provided by the quit requests (quit.cpp) --------------------------------
// The read end of the quit pipe, or -1 before EnableQuitRequests.
int QuitRequestDescriptor();
// Drains the pipe; for a request, ends the child tasks and posts WM_QUIT.
void ServiceQuitRequests();

// Instance handles are issued by one counter for modules and tasks alike.
HINSTANCE NewInstanceHandle();
void ReleaseInstanceHandle(HINSTANCE instance);

// ---- provided by the loader (loader.cpp) -------------------------------------
// The dialog template with this number among the module's resources, or null.
const DLGTEMPLATE16* FindDialogTemplate(HINSTANCE instance, WORD id);

}  // namespace win16::detail
