// The Windows 3.1 surface that PGPKW and its host use: types, constants and
// the KERNEL, USER, SHELL and CTL3D calls, provided by libwin16.so over POSIX.
// Values are those the system relies on. Handles are 16-bit values issued by
// the layer; WPARAM is 16 bits, LPARAM 32.
//
// This is the one list of what the layer provides; nothing else is exported.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define FAR
#define NEAR
#define PASCAL

#ifndef WIN16_API
#define WIN16_API extern "C" __attribute__((visibility("default")))
#endif
// The layer's own C++ interface (ui.h, the test controls) keeps its namespace in the
// exported names, so that generic names such as Reset clash with nothing.
#ifndef WIN16_CXX_API
#define WIN16_CXX_API __attribute__((visibility("default")))
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint16_t;
using BOOL = std::int16_t;
using LONG = std::int32_t;
using WPARAM = std::uint16_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

using HANDLE = WORD;
using HWND = WORD;
using HINSTANCE = WORD;
using HMODULE = WORD;
using HTASK = WORD;
using HCURSOR = WORD;
using HFONT = WORD;
using HFILE = std::int16_t;
using HKEY = DWORD;

// Macros, as other C headers (curses among them) define them the same way.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD>(l) >> 16) & 0xFFFF))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<WORD>(w) & 0xFF))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<WORD>(w) >> 8) & 0xFF))
#define MAKELONG(low, high)                                                                                            \
    (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(low)) |                                                    \
                       (static_cast<DWORD>(static_cast<WORD>(high)) << 16)))
#define MAKELPARAM(low, high) MAKELONG(low, high)
// An integer resource identifier travels as a pointer whose value is below 0x10000.
#define MAKEINTRESOURCE(id) (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id))))
#define IS_INTRESOURCE(p) (reinterpret_cast<std::uintptr_t>(p) < 0x10000u)

struct RECT {
    std::int16_t left, top, right, bottom;
};

struct POINT {
    std::int16_t x, y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using FARPROC = void (*)();

// ---- messages -------------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_USER = 0x0400;

// Edit control messages (Windows 3.1 numbering) and notifications.
inline constexpr UINT EM_GETSEL = WM_USER + 0;
inline constexpr UINT EM_SETSEL = WM_USER + 1;
inline constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
inline constexpr UINT EM_REPLACESEL = WM_USER + 18;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT BN_CLICKED = 0;

// Dialog command identifiers and message box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ---- styles ---------------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_SETFONT = 0x40;

inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_AUTOVSCROLL = 0x40;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;

// ---- message boxes, beeps, cursors, show commands -------------------------
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_ICONSTOP = 0x0010;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMINNOACTIVE = 7;

inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_BOTTOM = 1;
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

inline constexpr int GWW_HINSTANCE = -6;
inline constexpr int GWW_HWNDPARENT = -8;
inline constexpr int GWW_ID = -12;

inline constexpr UINT GFSR_SYSTEMRESOURCES = 0;
inline constexpr UINT GFSR_GDIRESOURCES = 1;
inline constexpr UINT GFSR_USERRESOURCES = 2;

// Virtual keys the dialog manager knows.
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;

// ---- files ----------------------------------------------------------------
inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_SHARE_COMPAT = 0x0000;
inline constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_SHARE_DENY_READ = 0x0030;
inline constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
inline constexpr UINT OF_PARSE = 0x0100;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;

// 136 bytes: the length byte, the fixed-disk flag, the error code, four
// reserved bytes and the 128-byte path.
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    BYTE reserved[4];
    char szPathName[128];
};
static_assert(sizeof(OFSTRUCT) == 136);

// ---- registration database --------------------------------------------------
inline constexpr HKEY HKEY_CLASSES_ROOT = 1;
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_BADDB = 1;
inline constexpr LONG ERROR_BADKEY = 2;

// ---- window classes -------------------------------------------------------
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    WORD hIcon;
    HCURSOR hCursor;
    WORD hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// ---- dialog templates -------------------------------------------------------
// A module's resources are found by the loader through the symbol
// `Win16Resources` that the module exports: an array of entries ended by one of
// type 0. Coordinates are dialog units; controls stand in tab order.
struct DLGITEMTEMPLATE16 {
    WORD id;
    LPCSTR className;  // "button", "static" or "edit"
    LPCSTR text;
    std::int16_t x, y, cx, cy;
    DWORD style;
};

struct DLGTEMPLATE16 {
    DWORD style;
    std::int16_t x, y, cx, cy;
    LPCSTR caption;
    LPCSTR faceName;
    WORD pointSize;
    const DLGITEMTEMPLATE16* items;
    WORD itemCount;
};

inline constexpr WORD RT_DIALOG = 5;

struct RESOURCEENTRY16 {
    WORD type;  // RT_DIALOG, or 0 at the end of the table
    WORD id;
    const void* data;
};

// The entry that LoadLibrary calls: instance, data segment, local heap size,
// command line. 0 refuses the load.
using LIBENTRYPROC = int (*)(HINSTANCE, WORD, WORD, LPSTR);
using WEPPROC = int (*)(int);
inline constexpr int WEP_FREE_DLL = 0;

// ---- KERNEL ---------------------------------------------------------------
WIN16_API DWORD GetVersion();
WIN16_API HTASK GetCurrentTask();
WIN16_API BOOL IsTask(HTASK task);
WIN16_API void Yield();
WIN16_API int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);
WIN16_API HINSTANCE LoadLibrary(LPCSTR path);  // <= 32 is an error code
WIN16_API void FreeLibrary(HINSTANCE instance);
WIN16_API FARPROC GetProcAddress(HINSTANCE instance, LPCSTR name);
WIN16_API BOOL UnlockSegment(WORD segment);  // -1: the current data segment

WIN16_API HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT mode);
// Counts are not cut to 16 bits on this platform; HFILE_ERROR (-1) on failure.
WIN16_API LONG _lread(HFILE file, void* buffer, LONG count);
WIN16_API LONG _lwrite(HFILE file, const void* buffer, LONG count);
WIN16_API LONG _llseek(HFILE file, LONG offset, int origin);
WIN16_API HFILE _lclose(HFILE file);

// The run-time heap. Sizes are not cut to 16 bits on this platform.
WIN16_API void* _fmalloc(std::size_t size);
WIN16_API void _ffree(void* block);
// Memory below one megabyte, from a bounded pool. The result's low word is the
// selector; 0 when nothing could be had.
WIN16_API DWORD GlobalDosAlloc(DWORD size);
WIN16_API WORD GlobalDosFree(WORD selector);

WIN16_API int lstrlen(LPCSTR text);
WIN16_API LPSTR lstrcpy(LPSTR to, LPCSTR from);
WIN16_API LPSTR lstrcpyn(LPSTR to, LPCSTR from, int count);  // count includes the terminator
WIN16_API LPSTR lstrcat(LPSTR to, LPCSTR from);
WIN16_API int lstrcmp(LPCSTR a, LPCSTR b);
WIN16_API int lstrcmpi(LPCSTR a, LPCSTR b);

WIN16_API int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, int size, LPCSTR file);
WIN16_API int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, int size);

// ---- USER -----------------------------------------------------------------
WIN16_API UINT GetFreeSystemResources(UINT kind);
WIN16_API int GetSystemMetrics(int index);

WIN16_API BOOL RegisterClass(const WNDCLASS* windowClass);
WIN16_API HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                            WORD menu, HINSTANCE instance, void* param);
WIN16_API BOOL DestroyWindow(HWND window);
WIN16_API LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN16_API BOOL IsWindow(HWND window);
WIN16_API BOOL IsWindowEnabled(HWND window);
WIN16_API BOOL EnableWindow(HWND window, BOOL enable);  // the previous disabled state
WIN16_API HWND SetFocus(HWND window);
WIN16_API HWND GetFocus();
WIN16_API HWND GetParent(HWND window);
WIN16_API WORD GetWindowWord(HWND window, int index);
WIN16_API HTASK GetWindowTask(HWND window);
WIN16_API BOOL EnumWindows(WNDENUMPROC callback, LPARAM data);
WIN16_API void SetWindowText(HWND window, LPCSTR text);
WIN16_API int GetWindowText(HWND window, LPSTR buffer, int size);
WIN16_API int GetWindowTextLength(HWND window);
WIN16_API void GetWindowRect(HWND window, RECT* rect);
WIN16_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

WIN16_API BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
WIN16_API BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
WIN16_API BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN16_API void PostQuitMessage(int exitCode);
WIN16_API LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN16_API BOOL TranslateMessage(const MSG* msg);
WIN16_API LONG DispatchMessage(const MSG* msg);
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;

WIN16_API int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc);
// DialogBox over a template in memory rather than among a module's resources.
WIN16_API int DialogBoxIndirect(HINSTANCE instance, const DLGTEMPLATE16* dialogTemplate, HWND owner,
                                DLGPROC dialogProc);
WIN16_API void EndDialog(HWND dialog, int result);
WIN16_API HWND GetDlgItem(HWND dialog, int id);
WIN16_API void SetDlgItemText(HWND dialog, int id, LPCSTR text);
WIN16_API int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
WIN16_API LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

WIN16_API int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
WIN16_API void MessageBeep(UINT type);
WIN16_API HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
WIN16_API HCURSOR SetCursor(HCURSOR cursor);  // the previous cursor
WIN16_API HCURSOR GetCursor();

// ---- SHELL ----------------------------------------------------------------
// Starts a program as a child task. Results: 2 file not found, 3 path not
// found, other values of 32 or less for other failures, else the new task's
// instance. The task's top-level window exists before this returns and goes,
// with the task, when the child ends.
WIN16_API HINSTANCE ShellExecute(HWND parent, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                 int show);
WIN16_API LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);

// ---- CTL3D ----------------------------------------------------------------
WIN16_API BOOL Ctl3dRegister(HINSTANCE instance);
WIN16_API BOOL Ctl3dAutoSubclass(HINSTANCE instance);
WIN16_API BOOL Ctl3dUnregister(HINSTANCE instance);
