// What the dialog manager's modal loop and the window table need of the
// message queue beyond the Windows calls, and the quit requests it polls.
#pragma once

namespace win16::detail {

enum class Wait { No, UntilSomethingHappens };

// Looks at the queue's outside sources, the UI input and the ended child
// tasks, once, or sleeps until one of them has something. What they have
// turns into posted messages (or acts at once, for input that a backend
// hands to the DialogDriver).
void ServiceSources(Wait wait);
bool QueueHasMessages();
// An empty queue, no quit pending.
void ResetQueue();
// Wakes a waiting GetMessage: posts WM_NULL to no window.
void WakeMessageLoop();

// ---- the quit requests (quit.cpp) --------------------------------------------
// The read end of the quit pipe, or -1 before EnableQuitRequests.
int QuitRequestDescriptor();
// Drains the pipe; for a request, ends the child tasks and posts WM_QUIT.
void ServiceQuitRequests();

}  // namespace win16::detail
