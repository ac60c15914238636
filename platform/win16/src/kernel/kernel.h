// What KERNEL offers the layer's other modules (USER, SHELL, CTL3D): the
// task list that ShellExecute fills and the message queue waits on, the
// instance handles, the modules' dialog templates, the Windows directory, and
// the text rules shared by profiles, the registration database and lstrcmpi
// (the test library's hooks are in test_hooks.h). KERNEL knows no windows: what a
// task's end must tell the window manager goes through the hooks that USER
// registers here.
#pragma once

#include "win16/windows.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16::detail {

// ---- tasks (tasks.cpp) --------------------------------------------------------
// Makes a started child a task: it owns `pidfd` (closed when the task goes)
// and `instance` (released then). Returns the new task's identifier.
HTASK AddTask(pid_t pid, int pidfd, HINSTANCE instance, std::string modulePath);
// Kills a started child and collects it.
void EndAndCollect(pid_t pid);
// The program file of the task whose instance this is, or null.
const std::string* TaskModulePath(HINSTANCE instance);
// Descriptors that become readable when a child task ends (pidfds); the
// message queue polls them while it waits.
std::vector<int> TaskWaitDescriptors();
// Reaps every child that has ended: its windows are destroyed, its task and
// instance are gone, and the message loop is woken (through the user hooks).
void ReapEndedTasks();
// Ends every child task: SIGTERM to its process group on the first call,
// SIGKILL on a later one. The tasks go as they end, through ReapEndedTasks.
void EndChildTasks();

// ---- the window manager's hooks (tasks.cpp) ------------------------------------
// What the end of a task tells USER, which registers these when the layer is
// loaded. Without them (no USER) a task ends with nothing more to tell.
struct UserHooks {
    // Destroys every top-level window that belongs to the task.
    void (*destroyTaskWindows)(HTASK task) = nullptr;
    // Wakes a waiting GetMessage.
    void (*wakeMessageLoop)() = nullptr;
};
void RegisterUserHooks(const UserHooks& hooks);

// ---- instance handles (tasks_instances.cpp) --------------------------------------
// Issued by one counter for modules and tasks alike.
HINSTANCE NewInstanceHandle();
void ReleaseInstanceHandle(HINSTANCE instance);

// ---- the loader (loader.cpp) -----------------------------------------------------
// The dialog template with this number among the module's resources, or null.
const DLGTEMPLATE16* FindDialogTemplate(HINSTANCE instance, WORD id);

// ---- the Windows directory (kernel_windir.cpp) ---------------------------------
std::string WindowsDirectory();
// A file name without a directory part names a file in the Windows directory,
// as WIN.INI, REG.DAT and bare profile names do; any other path is used as is.
std::string InWindowsDirectory(std::string_view file);

// ---- paths (kernel_paths.cpp) ----------------------------------------------------
// Absolute, without "." or ".." steps; symbolic links are kept.
std::string AbsolutePath(std::string_view path);
// Whether the directory part of `path` (the current directory when it has
// none) is an existing directory: tells "file not found" from "path not found".
bool ParentDirectoryExists(std::string_view path);
// The running program's file (/proc/self/exe), or empty.
std::string ExecutablePath();

// ---- text rules (kernel_text.cpp) ----------------------------------------------
// Case folding of the Windows character set (ISO 8859-1 here).
unsigned char FoldCase(unsigned char c);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Blanks and tabs dropped at both ends.
std::string_view TrimBlanks(std::string_view text);
// Copies `text` into `buffer` cut to `size` - 1 bytes and terminates it;
// returns the number of bytes copied without the terminator (0 when `size` is
// not positive, in which case nothing is written).
int CopyCut(std::string_view text, char* buffer, long size);
// The lines of a text file, without their CR LF or LF ends, up to a Ctrl-Z
// (the DOS end of text) if there is one; nothing when it cannot be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);

}  // namespace win16::detail
