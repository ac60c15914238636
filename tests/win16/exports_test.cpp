// What the shipped shared objects of the layer show: libwin16.so exports the
// Windows calls of windows.h, the UI selection and driving of ui.h and the
// profile kept parsed of profile.h, and nothing else (the test controls stay in the test build); libwin16tty.so
// and libwin16gui.so export their one entry each; and only the terminal UI
// needs curses, only the desktop UI (with kwhost's pass phrase window) GTK,
// so that a headless run loads neither.
#include "support/elf_image.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

namespace {

// A C++ name without its parameters and ABI tags ("win16::SelectUi"); a C
// name as it is.
std::string PlainName(const char* symbol)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                          &std::free);
    if (status != 0 || demangled == nullptr)
        return symbol;
    std::string name = demangled.get();
    name = name.substr(0, name.find('('));
    for (std::size_t tag = name.find("[abi:"); tag != std::string::npos; tag = name.find("[abi:"))
        name.erase(tag, name.find(']', tag) + 1 - tag);
    return name;
}

// The symbols that the shared object defines for others, by their plain names.
std::set<std::string> PlainDefinedSymbols(const std::string& path)
{
    std::set<std::string> names;
    for (const std::string& symbol : pgpkw::test::DefinedDynamicSymbols(path))
        names.insert(PlainName(symbol.c_str()));
    return names;
}

// Whether any of the needed libraries' names holds one of the parts.
bool NeedsAny(const std::set<std::string>& libraries, std::initializer_list<const char*> parts)
{
    for (const std::string& library : libraries)
        for (const char* part : parts)
            if (library.find(part) != std::string::npos)
                return true;
    return false;
}

bool NeedsCurses(const std::set<std::string>& libraries)
{
    return NeedsAny(libraries, {"curses", "tinfo"});
}

bool NeedsGtk(const std::set<std::string>& libraries)
{
    return NeedsAny(libraries, {"libgtk", "libgdk"});
}

TEST(Exports, LibWin16ShowsTheWindowsCallsAndTheUiSelectionAlone)
{
    const std::set<std::string> expected = {
        // KERNEL
        "GetVersion", "GetFreeSystemResources", "GetCurrentTask", "IsTask", "LoadLibrary", "FreeLibrary",
        "GetProcAddress", "GetModuleFileName", "UnlockSegment", "GlobalDosAlloc", "GlobalDosFree", "_fmalloc", "_ffree",
        "OpenFile", "_lread", "_lwrite", "_llseek", "_lclose", "GetPrivateProfileString", "GetProfileString", "lstrcat",
        "lstrcmp", "lstrcmpi", "lstrcpy", "lstrcpyn", "lstrlen", "Yield",
        // USER
        "CreateWindow", "DefWindowProc", "DestroyWindow", "DialogBox", "DialogBoxIndirect", "DispatchMessage",
        "EnableWindow", "EndDialog", "EnumWindows", "GetCursor", "GetDlgItem", "GetDlgItemText", "GetFocus",
        "GetMessage", "GetParent", "GetSystemMetrics", "GetWindowRect", "GetWindowTask", "GetWindowText",
        "GetWindowTextLength", "GetWindowWord", "IsWindow", "IsWindowEnabled", "LoadCursor", "MessageBeep",
        "MessageBox", "PeekMessage", "PostMessage", "PostQuitMessage", "RegisterClass", "SendDlgItemMessage",
        "SendMessage", "SetCursor", "SetDlgItemText", "SetFocus", "SetWindowPos", "SetWindowText", "TranslateMessage",
        // SHELL
        "ShellExecute", "RegQueryValue",
        // shellchild.h: ShellExecute with the child's own environment and descriptors
        "ShellExecuteWithSetup",
        // CTL3D
        "Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister",
        // ui.h
        "win16::SelectUi", "win16::CurrentUi", "win16::QueueDialogHandler", "win16::PendingDialogHandlers",
        "win16::ShownBoxes", "win16::Beeps", "win16::ShownDialogs", "win16::CursorHistory", "win16::ClearUiRecords",
        "win16::QueueBoxAnswer", "win16::DialogDriver::Caption", "win16::DialogDriver::Item",
        "win16::DialogDriver::Text", "win16::DialogDriver::Enabled", "win16::DialogDriver::Focus",
        "win16::DialogDriver::Selection", "win16::DialogDriver::LineCount", "win16::DialogDriver::FirstVisibleLine",
        "win16::DialogDriver::WindowRect", "win16::DialogDriver::Running", "win16::DialogDriver::Type",
        "win16::DialogDriver::Clear", "win16::DialogDriver::Click", "win16::DialogDriver::Key",
        "win16::DialogDriver::ShiftKey",
        // profile.h
        "win16::ProfileKeptParsed::Keep", "win16::ProfileKeptParsed::Forget",
        // quit.h
        "win16::EnableQuitRequests", "win16::RequestQuit"};
    EXPECT_EQ(PlainDefinedSymbols(PGPKW_BIN_DIR "/libwin16.so"), expected);
}

TEST(Exports, TheTerminalUiShowsItsEntryAlone)
{
    EXPECT_EQ(PlainDefinedSymbols(PGPKW_BIN_DIR "/libwin16tty.so"), std::set<std::string>{"Win16MakeTtyBackend"});
}

TEST(Exports, TheDesktopUiShowsItsEntryAlone)
{
    EXPECT_EQ(PlainDefinedSymbols(PGPKW_BIN_DIR "/libwin16gui.so"), std::set<std::string>{"Win16MakeGuiBackend"});
    EXPECT_EQ(PlainDefinedSymbols(PGPKW_BIN_DIR "/libkwhostgui.so"), std::set<std::string>{"KwhostAskPassphrase"});
}

TEST(Exports, OnlyTheDesktopUiNeedsGtk)
{
    for (const char* object : {"/libwin16.so", "/kwhost", "/libwin16tty.so", "/libpgpkw.so"})
        EXPECT_FALSE(NeedsGtk(pgpkw::test::NeededLibraries(std::string(PGPKW_BIN_DIR) + object))) << object;
    for (const char* object : {"/libwin16gui.so", "/libkwhostgui.so"})
        EXPECT_TRUE(NeedsGtk(pgpkw::test::NeededLibraries(std::string(PGPKW_BIN_DIR) + object))) << object;
    EXPECT_FALSE(NeedsCurses(pgpkw::test::NeededLibraries(PGPKW_BIN_DIR "/libwin16gui.so")));
}

TEST(Exports, OnlyTheTerminalUiNeedsCurses)
{
    EXPECT_FALSE(NeedsCurses(pgpkw::test::NeededLibraries(PGPKW_BIN_DIR "/libwin16.so")));
    EXPECT_FALSE(NeedsCurses(pgpkw::test::NeededLibraries(PGPKW_BIN_DIR "/kwhost")));
    EXPECT_TRUE(NeedsCurses(pgpkw::test::NeededLibraries(PGPKW_BIN_DIR "/libwin16tty.so")));
}

}  // namespace
