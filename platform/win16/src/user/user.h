// What USER offers the layer's other modules beyond the Windows calls: the
// DOS windows of the tasks that SHELL starts. KERNEL hears nothing of this:
// USER hooks into it (windows.cpp).
#pragma once

#include "win16/windows.h"

namespace win16::detail {

// The top-level window of a task started by ShellExecute (its DOS window).
HWND CreateTaskWindow(HTASK task, HINSTANCE instance, const char* title, int show);

}  // namespace win16::detail
