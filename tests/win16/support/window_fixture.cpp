// The window manager tests' fixture (see window_fixture.h).
#include "win16/support/window_fixture.h"

#include "support/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

namespace win16_window_test {

namespace {

constexpr char kRecordingClass[] = "Win16WindowTestRecorder";

std::function<void(const Received&)>& Hook()
{
    static std::function<void(const Received&)> hook;
    return hook;
}

LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Received received{window, message, wParam, lParam};
    WindowTest::Log().push_back(received);
    // A copy: the hook may replace itself.
    if (std::function<void(const Received&)> hook = Hook())
        hook(received);
    return DefWindowProc(window, message, wParam, lParam);
}

// The procedures of the dialogs that run, by dialog; a dialog's first
// message takes the procedure that RunDialog left waiting.
std::map<HWND, DialogProcedure>& Procedures()
{
    static std::map<HWND, DialogProcedure> procedures;
    return procedures;
}

std::optional<DialogProcedure>& WaitingProcedure()
{
    static std::optional<DialogProcedure> waiting;
    return waiting;
}

// Test::Reset keeps the caller's own windows; each case starts without any.
void DestroyAllWindows()
{
    for (HWND window : TopLevelWindows())
        DestroyWindow(window);
}

BOOL DialogTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto found = Procedures().find(dialog);
    if (found == Procedures().end()) {
        if (!WaitingProcedure())
            return FALSE;
        found = Procedures().emplace(dialog, std::move(*WaitingProcedure())).first;
        WaitingProcedure().reset();
    }
    // A copy, as the procedure may run a nested dialog that adds to the map.
    DialogProcedure procedure = found->second;
    return procedure(dialog, message, wParam, lParam);
}

}  // namespace

// LPARAM cannot carry a pointer here, so the callback fills a static list.
std::vector<HWND> TopLevelWindows()
{
    static std::vector<HWND> found;
    found.clear();
    EnumWindows(
        [](HWND window, LPARAM) -> BOOL {
            found.push_back(window);
            return TRUE;
        },
        0);
    return found;
}

std::function<void(const Received&)>& WindowTest::OnMessage()
{
    return Hook();
}

std::vector<Received>& WindowTest::Log()
{
    static std::vector<Received> log;
    return log;
}

std::vector<Received> WindowTest::Messages(HWND window, UINT message)
{
    std::vector<Received> found;
    for (const Received& received : Log()) {
        if (received.window == window && received.message == message)
            found.push_back(received);
    }
    return found;
}

void WindowTest::SetUp()
{
    win16::SelectUi(win16::UiKind::Script);
    win16::test::Reset();
    DestroyAllWindows();
    Log().clear();
    OnMessage() = nullptr;
    WNDCLASS recorder{};
    recorder.lpfnWndProc = RecordingWindowProc;
    recorder.lpszClassName = kRecordingClass;
    RegisterClass(&recorder);  // false when an earlier test registered it
    m_host = MakeWindow("Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 200);
    ASSERT_NE(m_host, 0);
}

void WindowTest::TearDown()
{
    OnMessage() = nullptr;
    DestroyAllWindows();
    Procedures().clear();
    EXPECT_EQ(win16::PendingDialogHandlers(), 0u) << "a queued dialog handler found no dialog";
    win16::test::Reset();
    win16::SelectUi(win16::UiKind::Script);
}

HWND WindowTest::MakeWindow(const char* title, DWORD style, int x, int y, int cx, int cy, HWND parent, WORD id)
{
    return CreateWindow(kRecordingClass, title, style, x, y, cx, cy, parent, id, 0, nullptr);
}

int WindowTest::RunDialog(const DLGTEMPLATE16& dialogTemplate, HWND owner, DialogProcedure procedure)
{
    WaitingProcedure() = std::move(procedure);
    int result = DialogBoxIndirect(0, &dialogTemplate, owner, DialogTrampoline);
    WaitingProcedure().reset();
    return result;
}

CapturedStandardError::CapturedStandardError()
{
    char pattern[] = "/tmp/win16-stderr-XXXXXX";
    int file = ::mkstemp(pattern);
    if (file < 0)
        throw std::runtime_error("mkstemp failed");
    m_path = pattern;
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
}

CapturedStandardError::~CapturedStandardError()
{
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    ::unlink(m_path.c_str());
}

std::string CapturedStandardError::Text() const
{
    std::fflush(stderr);
    return pgpkw::test::ReadFile(m_path);
}

}  // namespace win16_window_test
