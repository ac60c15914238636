// What the window manager's tests share: a reset layer with the script UI, a
// window class that records every message its windows receive, dialogs run
// over templates defined in the tests with procedures given as lambdas, and
// standard error captured into a string.
#pragma once

#include "win16/testctl.h"
#include "win16/ui.h"
#include "win16/windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace win16_window_test {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// EnumWindows' answer: the top-level windows, top first.
std::vector<HWND> TopLevelWindows();

using DialogProcedure = std::function<BOOL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)>;

class WindowTest : public ::testing::Test {
public:
    // What the recording windows received, in order.
    static std::vector<Received>& Log();
    // The messages of one kind that one window received.
    static std::vector<Received> Messages(HWND window, UINT message);

protected:
    void SetUp() override;
    void TearDown() override;

    // A top-level window of the recording class; it stands for the host.
    HWND Host() const { return m_host; }
    // A window of the recording class (WS_CHILD in `style` makes `parent` its
    // parent, else its owner).
    static HWND MakeWindow(const char* title, DWORD style, int x, int y, int cx, int cy, HWND parent = 0, WORD id = 0);
    // Called for every message a recording window receives, after logging.
    static std::function<void(const Received&)>& OnMessage();

    // DialogBoxIndirect with `procedure` as the dialog procedure.
    static int RunDialog(const DLGTEMPLATE16& dialogTemplate, HWND owner, DialogProcedure procedure);

private:
    HWND m_host = 0;
};

// The WM_COMMAND messages a dialog procedure received, with what it needs
// to record them.
struct CommandLog {
    struct Command {
        WPARAM id;
        HWND control;
        UINT code;
    };
    std::vector<Command> commands;
    void Record(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COMMAND)
            commands.push_back({wParam, LOWORD(lParam), HIWORD(lParam)});
    }
};

// Standard error, redirected into a file while the object lives.
class CapturedStandardError {
public:
    CapturedStandardError();
    ~CapturedStandardError();
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;
    // What was written so far.
    std::string Text() const;

private:
    int m_saved;
    std::string m_path;
};

}  // namespace win16_window_test
