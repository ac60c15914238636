// USER's window table: window classes, creating and destroying windows, the
// Z order of top-level windows, enabled state, the focus, window texts,
// positions and the screen. The DOS windows of the tasks that ShellExecute
// starts are made here too. Geometry is in pixels (see windows_state.h).
#include "ui/backend.h"
#include "user/cursor.h"
#include "kernel/kernel.h"
#include "user/queue.h"
#include "test_hooks.h"
#include "user/user.h"
#include "ui/ui_state.h"
#include "user/windows_params.h"
#include "user/windows_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

namespace win16::detail {

namespace {

constexpr int kDefaultScreenWidth = 640;
constexpr int kDefaultScreenHeight = 480;
// Handles start above the values that mean something in a handle's place
// (HWND_TOP 0, HWND_BOTTOM 1).
constexpr HWND kFirstHandle = 0x0100;
// A DOS window's size; it is shown minimised in practice.
constexpr int kTaskWindowWidth = 640;
constexpr int kTaskWindowHeight = 400;

struct WindowClass {
    std::string name;
    WNDPROC proc;
    WindowKind kind;
};

struct WindowTable {
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> zOrder;  // top-level windows, top first
    std::vector<WindowClass> classes{
        {"button", ButtonWindowProc, WindowKind::Button},
        {"static", StaticWindowProc, WindowKind::Static},
        {"edit", EditWindowProc, WindowKind::Edit},
        {kDialogClass, DialogWindowProc, WindowKind::Dialog},
        {kTaskWindowClass, DefWindowProc, WindowKind::TaskWindow},
    };
    HWND nextHandle = kFirstHandle;
    HWND focus = 0;
    int screenWidth = kDefaultScreenWidth;
    int screenHeight = kDefaultScreenHeight;
};

WindowTable& Table()
{
    static WindowTable table;
    return table;
}

// Class names compare without regard to case, as Windows compares them.
bool SameClassName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

const WindowClass* FindClass(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const WindowClass& windowClass : Table().classes) {
        if (SameClassName(windowClass.name, name))
            return &windowClass;
    }
    return nullptr;
}

// The next free handle, or 0 when every one is taken; the counter runs on and
// wraps, so that a handle that has just gone is not issued again soon.
HWND IssueHandle()
{
    WindowTable& table = Table();
    for (unsigned tried = 0; tried <= 0xFFFFu - kFirstHandle; ++tried) {
        HWND handle = table.nextHandle;
        table.nextHandle = handle == 0xFFFF ? kFirstHandle : static_cast<HWND>(handle + 1);
        if (table.windows.find(handle) == table.windows.end())
            return handle;
    }
    return 0;
}

void Unlink(Window& window)
{
    WindowTable& table = Table();
    if (IsChildWindow(window)) {
        if (Window* parent = FindWindowRecord(window.parent))
            std::erase(parent->children, window.handle);
    } else {
        std::erase(table.zOrder, window.handle);
    }
}

void PlaceInZOrder(HWND window, HWND insertAfter)
{
    std::vector<HWND>& order = Table().zOrder;
    std::erase(order, window);
    auto position = order.begin();
    if (insertAfter == HWND_BOTTOM) {
        position = order.end();
    } else if (insertAfter != HWND_TOP) {
        auto after = std::find(order.begin(), order.end(), insertAfter);
        if (after != order.end())
            position = after + 1;
    }
    order.insert(position, window);
}

}  // namespace

Window* FindWindowRecord(HWND window)
{
    auto found = Table().windows.find(window);
    return found == Table().windows.end() ? nullptr : found->second.get();
}

bool IsChildWindow(const Window& window)
{
    return (window.style & WS_CHILD) != 0;
}

bool IsWithin(HWND ancestor, HWND window)
{
    for (const Window* current = FindWindowRecord(window); current != nullptr;
         current = IsChildWindow(*current) ? FindWindowRecord(current->parent) : nullptr) {
        if (current->handle == ancestor)
            return true;
    }
    return false;
}

RECT ScreenRect(const Window& window)
{
    int left = window.x;
    int top = window.y;
    for (const Window* current = &window; IsChildWindow(*current);) {
        current = FindWindowRecord(current->parent);
        if (current == nullptr)
            break;
        left += current->x;
        top += current->y;
    }
    return RECT{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                static_cast<std::int16_t>(left + window.cx), static_cast<std::int16_t>(top + window.cy)};
}

const std::vector<HWND>& ZOrder()
{
    return Table().zOrder;
}

void NotifyChanged()
{
    Backend().Changed();
}

void NotifyParent(HWND control, UINT code)
{
    const Window* window = FindWindowRecord(control);
    if (window == nullptr || !IsChildWindow(*window))
        return;
    SendMessage(window->parent, WM_COMMAND, window->id, MAKELONG(control, code));
}

HWND NewWindow(const WindowRequest& request)
{
    const WindowClass* windowClass = FindClass(request.className);
    if (windowClass == nullptr)
        return 0;
    bool child = (request.style & WS_CHILD) != 0;
    if ((child || request.parent != 0) && FindWindowRecord(request.parent) == nullptr)
        return 0;

    const HWND issued = IssueHandle();
    if (issued == 0)
        return 0;
    auto window = std::make_unique<Window>();
    window->handle = issued;
    window->kind = windowClass->kind;
    window->proc = windowClass->proc;
    window->className = windowClass->name;
    window->text = request.text != nullptr ? request.text : "";
    window->style = request.style;
    window->x = request.x;
    window->y = request.y;
    window->cx = request.cx;
    window->cy = request.cy;
    (child ? window->parent : window->owner) = request.parent;
    window->id = child ? request.id : 0;
    window->instance = request.instance;
    window->task = request.task;
    window->enabled = (request.style & WS_DISABLED) == 0;
    window->dialog.proc = request.dialogProc;
    window->dialog.templateId = request.templateId;

    HWND handle = window->handle;
    WindowTable& table = Table();
    table.windows.emplace(handle, std::move(window));
    if (child)
        FindWindowRecord(request.parent)->children.push_back(handle);
    else
        table.zOrder.insert(table.zOrder.begin(), handle);

    if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return 0;
    }
    NotifyChanged();
    return handle;
}

// ---- DOS windows of tasks ----------------------------------------------------

// A task's top-level window, minimised for the show commands that minimise
// and hidden for SW_HIDE. It belongs to the task and its instance, which is
// how the job runner recognises the launcher's window.
HWND CreateTaskWindow(HTASK task, HINSTANCE instance, const char* title, int show)
{
    constexpr int kShowMinimized = 2, kMinimize = 6;
    DWORD style = WS_OVERLAPPEDWINDOW;
    if (show != SW_HIDE)
        style |= WS_VISIBLE;
    if (show == kShowMinimized || show == kMinimize || show == SW_SHOWMINNOACTIVE)
        style |= WS_MINIMIZE;
    WindowRequest request;
    request.className = kTaskWindowClass;
    request.text = title;
    request.style = style;
    request.cx = kTaskWindowWidth;
    request.cy = kTaskWindowHeight;
    request.instance = instance;
    request.task = task;
    return NewWindow(request);
}

namespace {

// Every top-level window that belongs to the task goes with it.
void DestroyTaskWindows(HTASK task)
{
    std::vector<HWND> order = ZOrder();
    for (HWND window : order) {
        const Window* record = FindWindowRecord(window);
        if (record != nullptr && record->task == task)
            DestroyWindow(window);
    }
}

// KERNEL tells the window manager of an ended task through these, set while
// the layer loads, before any task can start.
[[maybe_unused]] const bool g_userHooksRegistered =
    (RegisterUserHooks({.destroyTaskWindows = DestroyTaskWindows, .wakeMessageLoop = WakeMessageLoop}), true);

}  // namespace

void ResetWindowManager()
{
    std::vector<HWND> order = ZOrder();
    for (HWND window : order) {
        const Window* record = FindWindowRecord(window);
        if (record != nullptr && (record->kind == WindowKind::TaskWindow || record->kind == WindowKind::Dialog))
            DestroyWindow(window);
    }
    WindowTable& table = Table();
    table.screenWidth = kDefaultScreenWidth;
    table.screenHeight = kDefaultScreenHeight;
    ResetQueue();
    ResetCursor();
    ResetUiState();
}

}  // namespace win16::detail

using namespace win16::detail;

// ---- classes and windows -------------------------------------------------------

// RegisterClass: a class by name (compared without regard to case) and its
// window procedure. FALSE when the name is taken, built-in classes included.
BOOL RegisterClass(const WNDCLASS* windowClass)
{
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        FindClass(windowClass->lpszClassName) != nullptr)
        return FALSE;
    Table().classes.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc, WindowKind::Custom});
    return TRUE;
}

// CreateWindow: a window of a registered or built-in class, owned by the
// calling task. For a WS_CHILD window `parent` is its parent and `menu` its
// id; for a top-level window `parent` is its owner. A new top-level window
// goes on top of the Z order. WM_CREATE is sent with lParam 0: the creation
// data is not passed on, as nothing here uses it.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent, WORD menu,
                  HINSTANCE instance, void* /*param*/)
{
    WindowRequest request;
    request.className = className;
    request.text = title;
    request.style = style;
    request.x = x;
    request.y = y;
    request.cx = cx;
    request.cy = cy;
    request.parent = parent;
    request.id = menu;
    request.instance = instance;
    request.task = GetCurrentTask();
    return NewWindow(request);
}

// DestroyWindow: WM_DESTROY to the window, then its owned windows and its
// children go, then the window itself. The focus is lost when it was inside.
BOOL DestroyWindow(HWND window)
{
    Window* record = FindWindowRecord(window);
    if (record == nullptr)
        return FALSE;
    if (record->destroying)
        return TRUE;
    record->destroying = true;

    std::vector<HWND> owned;
    for (HWND top : ZOrder()) {
        const Window* other = FindWindowRecord(top);
        if (other != nullptr && other->owner == window)
            owned.push_back(top);
    }
    for (HWND top : owned)
        DestroyWindow(top);

    SendMessage(window, WM_DESTROY, 0, 0);
    std::vector<HWND> children = FindWindowRecord(window)->children;
    for (HWND child : children)
        DestroyWindow(child);

    WindowTable& table = Table();
    if (table.focus == window)
        table.focus = 0;
    Unlink(*FindWindowRecord(window));
    table.windows.erase(window);
    NotifyChanged();
    return TRUE;
}

// DefWindowProc: the window text (WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH,
// all of any length), the font (WM_SETFONT, WM_GETFONT) and WM_CLOSE, which
// destroys the window. Everything else gives 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* record = FindWindowRecord(window);
    if (record == nullptr)
        return 0;
    switch (message) {
    case WM_SETTEXT: {
        std::optional<PointerTarget> text = ResolvePointerParam(lParam);
        record->text = text ? std::string(static_cast<const char*>(text->pointer), text->size) : std::string();
        NotifyChanged();
        return TRUE;
    }
    case WM_GETTEXT: {
        std::optional<PointerTarget> buffer = ResolvePointerParam(lParam);
        if (!buffer || buffer->size == 0)
            return 0;
        std::size_t count = std::min(record->text.size(), buffer->size - 1);
        char* to = static_cast<char*>(buffer->pointer);
        std::memcpy(to, record->text.data(), count);
        to[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(record->text.size());
    case WM_SETFONT:
        record->font = wParam;
        NotifyChanged();
        return 0;
    case WM_GETFONT:
        return record->font;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

BOOL IsWindow(HWND window)
{
    return FindWindowRecord(window) != nullptr ? TRUE : FALSE;
}

// ---- state of a window -----------------------------------------------------------

BOOL IsWindowEnabled(HWND window)
{
    const Window* record = FindWindowRecord(window);
    return record != nullptr && record->enabled ? TRUE : FALSE;
}

// EnableWindow: returns whether the window was disabled before. A change is
// announced with WM_ENABLE; a window that is disabled loses the focus when
// the focus was inside it.
BOOL EnableWindow(HWND window, BOOL enable)
{
    Window* record = FindWindowRecord(window);
    if (record == nullptr)
        return FALSE;
    BOOL wasDisabled = record->enabled ? FALSE : TRUE;
    bool wanted = enable != FALSE;
    if (record->enabled == wanted)
        return wasDisabled;
    record->enabled = wanted;
    record->style = wanted ? record->style & ~WS_DISABLED : record->style | WS_DISABLED;
    if (!wanted && IsWithin(window, Table().focus))
        SetFocus(0);
    SendMessage(window, WM_ENABLE, wanted ? TRUE : FALSE, 0);
    NotifyChanged();
    return wasDisabled;
}

// SetFocus: WM_KILLFOCUS to the window that had it, WM_SETFOCUS to the new
// one; 0 takes the focus away. Returns the window that had it.
HWND SetFocus(HWND window)
{
    if (window != 0 && FindWindowRecord(window) == nullptr)
        return 0;
    WindowTable& table = Table();
    HWND previous = table.focus;
    if (window == previous)
        return previous;
    table.focus = window;
    if (FindWindowRecord(previous) != nullptr)
        SendMessage(previous, WM_KILLFOCUS, window, 0);
    if (window != 0)
        SendMessage(window, WM_SETFOCUS, previous, 0);
    NotifyChanged();
    return previous;
}

HWND GetFocus()
{
    return Table().focus;
}

// GetParent: the parent of a child window, the owner of a top-level one.
HWND GetParent(HWND window)
{
    const Window* record = FindWindowRecord(window);
    if (record == nullptr)
        return 0;
    return IsChildWindow(*record) ? record->parent : record->owner;
}

// GetWindowWord: GWW_HINSTANCE, GWW_ID and GWW_HWNDPARENT; 0 for any other
// index.
WORD GetWindowWord(HWND window, int index)
{
    const Window* record = FindWindowRecord(window);
    if (record == nullptr)
        return 0;
    switch (index) {
    case GWW_HINSTANCE:
        return record->instance;
    case GWW_ID:
        return record->id;
    case GWW_HWNDPARENT:
        return GetParent(window);
    default:
        return 0;
    }
}

HTASK GetWindowTask(HWND window)
{
    const Window* record = FindWindowRecord(window);
    return record != nullptr ? record->task : 0;
}

// EnumWindows: the top-level windows in Z order, top first, until the
// callback returns 0 (then FALSE). Windows that the callback destroys are
// passed over.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM data)
{
    if (callback == nullptr)
        return FALSE;
    std::vector<HWND> order = ZOrder();
    for (HWND window : order) {
        if (FindWindowRecord(window) != nullptr && !callback(window, data))
            return FALSE;
    }
    return TRUE;
}

// ---- texts --------------------------------------------------------------------------

// SetWindowText, GetWindowText, GetWindowTextLength: through WM_SETTEXT,
// WM_GETTEXT and WM_GETTEXTLENGTH, so that a control handles its own text.
void SetWindowText(HWND window, LPCSTR text)
{
    const char* value = text != nullptr ? text : "";
    PointerParam param(value, std::strlen(value));
    SendMessage(window, WM_SETTEXT, 0, param.Value());
}

int GetWindowText(HWND window, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    PointerParam param(buffer, static_cast<std::size_t>(size));
    return static_cast<int>(
        SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(std::min(size, 0xFFFF)), param.Value()));
}

int GetWindowTextLength(HWND window)
{
    return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- positions -----------------------------------------------------------------------

// GetWindowRect: screen coordinates in pixels; unchanged for no window.
void GetWindowRect(HWND window, RECT* rect)
{
    const Window* record = FindWindowRecord(window);
    if (record != nullptr && rect != nullptr)
        *rect = ScreenRect(*record);
}

// SetWindowPos: position (relative to the parent for a child window), size
// and, for a top-level window, the place in the Z order: HWND_TOP,
// HWND_BOTTOM, or just below another window. There is no activation here, so
// SWP_NOACTIVATE changes nothing.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* record = FindWindowRecord(window);
    if (record == nullptr)
        return FALSE;
    if ((flags & SWP_NOMOVE) == 0) {
        record->x = x;
        record->y = y;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        record->cx = std::max(cx, 0);
        record->cy = std::max(cy, 0);
    }
    if ((flags & SWP_NOZORDER) == 0 && !IsChildWindow(*record) && insertAfter != window)
        PlaceInZOrder(window, insertAfter);
    NotifyChanged();
    return TRUE;
}

// GetSystemMetrics: the screen's size in pixels (SM_CXSCREEN, SM_CYSCREEN);
// 0 for the metrics nothing here needs.
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return Table().screenWidth;
    case SM_CYSCREEN:
        return Table().screenHeight;
    default:
        return 0;
    }
}

namespace {

win16::detail::BaseUnits g_baseUnits;

// MulDiv for the non-negative and negative values of geometry alike.
int Scale(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

win16::detail::BaseUnits win16::detail::DialogBaseUnits()
{
    return g_baseUnits;
}

void win16::detail::SetDialogBaseUnits(BaseUnits units)
{
    if (units.width > 0 && units.height > 0)
        g_baseUnits = units;
}

int win16::detail::DluToPixelsX(int dlu)
{
    return Scale(dlu, g_baseUnits.width, 4);
}

int win16::detail::DluToPixelsY(int dlu)
{
    return Scale(dlu, g_baseUnits.height, 8);
}

int win16::detail::PixelsToDluX(int pixels)
{
    return pixels * 4 / g_baseUnits.width;
}

int win16::detail::PixelsToDluY(int pixels)
{
    return pixels * 8 / g_baseUnits.height;
}

void win16::detail::SetScreenSize(int cx, int cy)
{
    Table().screenWidth = cx;
    Table().screenHeight = cy;
}
