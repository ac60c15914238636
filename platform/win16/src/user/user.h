// What USER offers the layer's other modules beyond the Windows calls: the
// DOS windows of the tasks that SHELL starts, and the reset that test::Reset
// calls. KERNEL hears nothing of this: USER hooks into it (windows.cpp).
#pragma once

#include "win16/windows.h"

namespace win16::detail {

// The top-level window of a task started by ShellExecute (its DOS window).
HWND CreateTaskWindow(HTASK task, HINSTANCE instance, const char* title, int show);
// An empty queue, no task windows, the default screen and cursor, no queued
// dialog handlers or box answers, cleared UI records. The caller's own
// windows stay.
void ResetWindowManager();

}  // namespace win16::detail
