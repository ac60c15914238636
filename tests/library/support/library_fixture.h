// The library's test fixture: a fresh temp directory as TEMP, an empty Windows
// directory as WINDIR, the script UI, a reset Windows layer, the library's
// global state set for direct calls, and a host window. Afterwards no
// temporary file of the library may remain: the library's temp files must be
// gone on success and failure paths alike.
#pragma once

#include "exports/globals.h"
#include "job/jobrunner.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "win16/ui.h"
#include "win16/windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pgpkw::test {

// The message boxes shown so far must be exactly `expected`, in order.
void ExpectBoxes(const std::vector<win16::BoxRecord>& expected);

// A job's outcome as the tables write it: PGP's status, -1 for a failed
// launcher, -3 for a run that did not start.
std::int16_t StatusCode(const JobOutcome& outcome);

// A copy of the real libpgpkw.so in a library directory of its own, loaded
// through LoadLibrary, so that GetModuleFileName names the copy and the
// library reads the PGPKW.INI beside it.
class LibraryCopy {
public:
    explicit LibraryCopy(const std::string& directory);
    LibraryCopy(const LibraryCopy&) = delete;
    LibraryCopy& operator=(const LibraryCopy&) = delete;
    ~LibraryCopy();

    const std::string& Directory() const { return m_directory; }
    const std::string& Path() const { return m_path; }
    void WriteIni(const std::string& text) const;

    // LoadLibrary's result: the instance, or an error code of 32 or less.
    HINSTANCE Load();
    bool Loaded() const { return m_instance > 32; }
    void Free();

    template <typename Function>
    Function Proc(const char* name) const
    {
        return reinterpret_cast<Function>(GetProcAddress(m_instance, name));
    }

private:
    std::string m_directory;
    std::string m_path;
    HINSTANCE m_instance = 0;
};

// The host's current folder for the guard's life.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder)
    {
        if (::getcwd(m_saved, sizeof m_saved) != nullptr && ::chdir(folder.c_str()) == 0)
            m_changed = true;
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    ~CurrentFolder()
    {
        if (m_changed) {
            EXPECT_EQ(::chdir(m_saved), 0) << "the current folder could not be restored";
        }
    }
    bool Changed() const { return m_changed; }

private:
    char m_saved[4096] = {};
    bool m_changed = false;
};

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& TempDir() const { return m_tempDir; }
    std::string TempPath(const std::string& name) const { return m_tempDir + "/" + name; }
    // Names in TEMP that begin with `prefix`, sorted.
    std::vector<std::string> TempFiles(const std::string& prefix = "KW") const;
    // A fresh directory inside TEMP, made on the first call.
    std::string WorkDir();
    // WINDIR for the test: an empty directory for WIN.INI and REG.DAT.
    const std::string& WindowsDir() const { return m_windowsDir; }
    HWND HostWindow() const { return m_hostWindow; }

    // Every message the host window receives, in order.
    struct HostMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<HostMessage> hostMessages;
    // Called for each host window message after it has been recorded.
    std::function<void(UINT, WPARAM, LPARAM)> onHostMessage;

    ScopedEnvironment env;

private:
    static LRESULT HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::optional<ScratchDir> m_scratch;
    std::string m_tempDir;
    std::string m_windowsDir;
    HWND m_hostWindow = 0;
};

}  // namespace pgpkw::test
