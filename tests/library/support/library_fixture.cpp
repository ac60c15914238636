/*
 * Gives each library test its own scratch directory and global state, and checks what the test
 * leaves behind. SetUp builds the environment first, then the UI and g_state, and the host window
 * last, because g_state keeps its handle. Messages to that window come back through
 * HostWindowProc, which finds the running fixture through g_currentFixture. TearDown looks for
 * leftover temporary files before it removes the directory. LibraryCopy works beside this, loading
 * a separate copy of the library from a directory the test chooses.
 */
#include "library/support/library_fixture.h"

#include "exports/settings.h"
#include "win16/testctl.h"
#include "win16/ui.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace pgpkw::test {

namespace {

constexpr char kHostClass[] = "PgpkwTestHost";
// The window procedure is static and gets no object, so this pointer leads it to the running test.
// It is null between tests.
LibraryFixture* g_currentFixture = nullptr;

}  // namespace

std::int16_t StatusCode(const JobOutcome& outcome)
{
    switch (outcome.HowEnded()) {
    case JobOutcome::Ending::NotStarted:
        return -3;
    case JobOutcome::Ending::LauncherFailed:
        return -1;
    case JobOutcome::Ending::PgpEnded:
        break;
    }
    // Only PgpEnded reaches this line, so the status is dereferenced without a check.
    return *outcome.PgpStatus();
}

void ExpectBoxes(const std::vector<win16::BoxRecord>& expected)
{
    const std::vector<win16::BoxRecord>& shown = win16::ShownBoxes();
    EXPECT_EQ(shown.size(), expected.size()) << "number of message boxes";
    // Stops at the shorter list, so a wrong count still gives a comparison of the boxes both lists
    // have.
    for (std::size_t i = 0; i < shown.size() && i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].text, expected[i].text) << "box " << i;
        EXPECT_EQ(shown[i].owner, expected[i].owner) << "box " << i << ": " << shown[i].text;
        EXPECT_EQ(shown[i].caption, expected[i].caption) << "box " << i << ": " << shown[i].text;
        EXPECT_EQ(shown[i].style, expected[i].style) << "box " << i << ": " << shown[i].text;
    }
    for (std::size_t i = expected.size(); i < shown.size(); ++i)
        ADD_FAILURE() << "unexpected box " << i << ": " << shown[i].text;
}

// ---- LibraryCopy ------------------------------------------------------------

LibraryCopy::LibraryCopy(const std::string& directory) : m_directory(directory), m_path(directory + "/libpgpkw.so")
{
    fs::create_directories(directory);
    // A copy, not a link: the module's file name must be the copy's.
    fs::copy_file(PGPKW_BIN_DIR "/libpgpkw.so", m_path, fs::copy_options::overwrite_existing);
}

LibraryCopy::~LibraryCopy()
{
    Free();
}

void LibraryCopy::WriteIni(const std::string& text) const
{
    WriteFile(m_directory + "/PGPKW.INI", text);
}

HINSTANCE LibraryCopy::Load()
{
    m_instance = LoadLibrary(m_path.c_str());
    return m_instance;
}

void LibraryCopy::Free()
{
    // A failed load leaves a code of 32 or less, which is no handle to free. Zeroing the instance
    // afterwards makes a second call, such as the destructor's after a test's own, do nothing.
    if (Loaded())
        FreeLibrary(m_instance);
    m_instance = 0;
}

// ---- LibraryFixture ---------------------------------------------------------

void LibraryFixture::SetUp()
{
    m_scratch.emplace();
    m_tempDir = m_scratch->Path();
    env.Set("TEMP", m_tempDir);
    env.Unset("TMP");
    env.Unset("PGPKWPASSFD");
    env.Unset("PGPKWKEY");
    m_windowsDir = TempPath("windows");
    fs::create_directory(m_windowsDir);
    env.Set("WINDIR", m_windowsDir);

    win16::SelectUi(win16::UiKind::Script);
    win16::test::Reset();

    g_state = LibraryState{};
    // The defaults go in first, so that the helper path set next is not overwritten.
    ApplyDefaultSettings(g_state.settings);
    std::strcpy(g_state.settings.pgpKwDos, PGPKW_BIN_DIR "/pgpkwdos");
    std::strcpy(g_state.libraryDirectory, PGPKW_BIN_DIR);
    std::strcpy(g_state.pgpPath, FAKEPGP_PATH);
    std::strcpy(g_state.tempDirectory, m_tempDir.c_str());

    WNDCLASS hostClass{};
    hostClass.lpfnWndProc = HostWindowProc;
    hostClass.lpszClassName = kHostClass;
    RegisterClass(&hostClass);  // false when an earlier test registered it
    g_currentFixture = this;
    m_hostWindow = CreateWindow(kHostClass, "Host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, 0, 0, 0, nullptr);
    ASSERT_NE(m_hostWindow, 0);
    g_state.hostWindow = m_hostWindow;
}

void LibraryFixture::TearDown()
{
    std::vector<std::string> left = TempFiles();
    std::string names;
    for (const std::string& name : left)
        names += " " + name;
    EXPECT_TRUE(left.empty()) << "temporary files left in TEMP:" << names;

    // Destroyed while g_currentFixture is still set, so messages sent by the destruction are still
    // recorded. The handle is 0 if SetUp failed to create the window.
    if (m_hostWindow != 0)
        DestroyWindow(m_hostWindow);
    g_currentFixture = nullptr;
    g_state = LibraryState{};
    m_scratch.reset();
}

std::vector<std::string> LibraryFixture::TempFiles(const std::string& prefix) const
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_tempDir)) {
        std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string LibraryFixture::WorkDir()
{
    std::string dir = TempPath("work");
    fs::create_directories(dir);
    return dir;
}

LRESULT LibraryFixture::HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // m_hostWindow is still 0 until CreateWindow returns, so messages delivered during creation
    // are not recorded.
    if (g_currentFixture != nullptr && window == g_currentFixture->m_hostWindow) {
        g_currentFixture->hostMessages.push_back({message, wParam, lParam});
        if (g_currentFixture->onHostMessage)
            g_currentFixture->onHostMessage(message, wParam, lParam);
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace pgpkw::test
