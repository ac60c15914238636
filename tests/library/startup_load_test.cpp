// Start-up through the loader: a copy of the real libpgpkw.so in a library
// directory of its own, with its own PGPKW.INI.
#include "pgpkw/exports.h"
#include "library/support/library_fixture.h"
#include "win16/testctl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pgpkw {
namespace {

constexpr char kResourcesBox[] = "Insufficient memory or system resources!\r\n(Close an application and try again.)";
constexpr char kPgpBox[] = "PGP executable not found!";
constexpr char kTempBox[] = "TEMP environment variable not set properly!";
constexpr char kVersionBox[] =
    "You need an updated version of the PGP interfaceto work with this version of Quillpost!";

using FormInitProc = std::int16_t (*)(WORD, WORD, HWND, LPCSTR, WORD*, DWORD);
using WepProc = int (*)(int);

class StartupTest : public test::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = std::make_unique<test::LibraryCopy>(TempPath("lib"));
        library->WriteIni("[General]\nPGPEXE=fakepgp\nPGPKWDOS=" PGPKW_BIN_DIR "/pgpkwdos\n");
        env.Set("PGPPATH", FAKEPGP_PATH);
    }
    void TearDown() override
    {
        library.reset();
        LibraryFixture::TearDown();
    }

    // Loads, expecting the start-up failure box `text` and a refused load.
    void ExpectRefused(const char* text)
    {
        win16::ClearUiRecords();
        EXPECT_LE(library->Load(), 32) << text;
        EXPECT_FALSE(library->Loaded());
        test::ExpectBoxes({{0, text, "PGP Interface", 0x10}});
    }

    void ExpectLoads(const std::string& what)
    {
        win16::ClearUiRecords();
        EXPECT_GT(library->Load(), 32) << what;
        test::ExpectBoxes({});
        library->Free();
    }

    std::unique_ptr<test::LibraryCopy> library;
};

TEST_F(StartupTest, LoadsQuietlyAndUnlocksItsDataSegment)
{
    HINSTANCE instance = library->Load();
    ASSERT_GT(instance, 32);
    EXPECT_EQ(win16::test::SegmentLockCount(instance), 0);
    test::ExpectBoxes({});
}

TEST_F(StartupTest, Ctl3dOnlyFromWindows310To394)
{
    struct Case {
        BYTE major;
        BYTE minor;
        bool registered;
    };
    const Case cases[] = {{3, 0, false}, {3, 9, false},  {3, 10, true}, {3, 11, true},
                          {3, 94, true}, {3, 95, false}, {4, 10, false}};
    for (const Case& row : cases) {
        const std::string version = std::to_string(row.major) + "." + std::to_string(row.minor);
        win16::test::SetVersion(row.major, row.minor);
        unsigned registers = win16::test::Ctl3dRegisterCalls();
        unsigned unregisters = win16::test::Ctl3dUnregisterCalls();
        HINSTANCE instance = library->Load();
        ASSERT_GT(instance, 32) << version;
        EXPECT_EQ(win16::test::Ctl3dRegistered(instance), row.registered) << version;
        EXPECT_EQ(win16::test::Ctl3dAutoSubclassed(instance), row.registered) << version;
        EXPECT_EQ(win16::test::Ctl3dRegisterCalls() - registers, row.registered ? 1u : 0u) << version;
        library->Free();
        EXPECT_FALSE(win16::test::Ctl3dRegistered(instance)) << version;
        EXPECT_EQ(win16::test::Ctl3dUnregisterCalls() - unregisters, row.registered ? 1u : 0u) << version;
    }
}

TEST_F(StartupTest, TwelvePercentOfEachResourceIsEnough)
{
    for (UINT kind : {GFSR_SYSTEMRESOURCES, GFSR_GDIRESOURCES, GFSR_USERRESOURCES}) {
        win16::test::SetFreeResources(kind, 11);
        ExpectRefused(kResourcesBox);
        win16::test::SetFreeResources(kind, 12);
        ExpectLoads("12 percent of kind " + std::to_string(kind));
        win16::test::SetFreeResources(kind, 90);
    }
}

TEST_F(StartupTest, MemoryProbes)
{
    win16::test::FailHeapAllocations(16000);
    ExpectRefused(kResourcesBox);
    win16::test::FailHeapAllocations(16001);
    ExpectLoads("heap failing above the probe");
    win16::test::FailHeapAllocations(0);
    win16::test::FailDosAllocations(true);
    ExpectRefused(kResourcesBox);
    win16::test::FailDosAllocations(false);
    ExpectLoads("DOS memory back");
}

TEST_F(StartupTest, PgpNotFoundRefusesTheLoadAndLeavesNoCtl3d)
{
    env.Unset("PGPPATH");
    env.Set("PATH", WorkDir());
    library->WriteIni("[General]\nPGPEXE=no-such-pgp\n");
    unsigned registers = win16::test::Ctl3dRegisterCalls();
    unsigned unregisters = win16::test::Ctl3dUnregisterCalls();
    ExpectRefused(kPgpBox);
    // Registered before the search; a refused load gets no WEP, so start-up
    // itself gives the registration back.
    EXPECT_EQ(win16::test::Ctl3dRegisterCalls() - registers, 1u);
    EXPECT_EQ(win16::test::Ctl3dUnregisterCalls() - unregisters, 1u);
}

// How often a file is opened while the watch lives, as inotify reports it.
class OpenCounter {
public:
    explicit OpenCounter(const std::string& path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(::inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE))
    {
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;
    ~OpenCounter() { ::close(m_fd); }
    bool Watching() const { return m_fd >= 0 && m_watch >= 0; }

    // The opens reported so far; the events of each open are queued before
    // the open returns. The close events are watched too, only so that the
    // opens of one file in a row are not merged into one event.
    int Opens()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(m_fd, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                m_opens += (event->mask & IN_OPEN) != 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_opens;
    }

private:
    int m_fd;
    int m_watch;
    int m_opens = 0;
};

// The eleven settings come from one read of the settings file; the next load
// reads it afresh and sees an edit.
TEST_F(StartupTest, SettingsFileIsReadOncePerStartUp)
{
    // PGPPATH names the directory; the settings file names the program in it.
    env.Set("PGPPATH", fs::path(FAKEPGP_PATH).parent_path().string());
    const std::string ini = library->Directory() + "/PGPKW.INI";
    OpenCounter counter(ini);
    ASSERT_TRUE(counter.Watching()) << std::strerror(errno);
    ExpectLoads("the settings of the fixture");
    EXPECT_EQ(counter.Opens(), 1);

    library->WriteIni("[General]\nPGPEXE=not-there\n");
    env.Set("PATH", WorkDir());
    OpenCounter again(ini);
    ExpectRefused(kPgpBox);
    EXPECT_EQ(again.Opens(), 1);
}

TEST_F(StartupTest, PgpFromTheSettingsName)
{
    // PGPPATH names the directory; the settings file names the program in it.
    env.Set("PGPPATH", fs::path(FAKEPGP_PATH).parent_path().string());
    ExpectLoads("PGPEXE=fakepgp in the PGPPATH directory");
    library->WriteIni("[General]\nPGPEXE=not-there\n");
    env.Set("PATH", WorkDir());
    ExpectRefused(kPgpBox);
}

TEST_F(StartupTest, TempOrTmpMustNameADirectory)
{
    test::WriteFile(TempPath("a-file"), "");
    const std::string directory = WorkDir();
    struct Case {
        const char* temp;  // null: not set
        const char* tmp;
        bool loads;
    };
    const std::string file = TempPath("a-file");
    const std::string missing = TempPath("missing");
    const Case cases[] = {
        {directory.c_str(), nullptr, true},
        {nullptr, directory.c_str(), true},
        {missing.c_str(), directory.c_str(), true},
        {file.c_str(), directory.c_str(), true},
        {nullptr, nullptr, false},
        {file.c_str(), nullptr, false},
        {missing.c_str(), file.c_str(), false},
        {"/dev/null", nullptr, false},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        row.temp != nullptr ? local.Set("TEMP", row.temp) : local.Unset("TEMP");
        row.tmp != nullptr ? local.Set("TMP", row.tmp) : local.Unset("TMP");
        const std::string what =
            std::string("TEMP=") + (row.temp ? row.temp : "(unset)") + " TMP=" + (row.tmp ? row.tmp : "(unset)");
        if (row.loads)
            ExpectLoads(what);
        else
            ExpectRefused(kTempBox);
    }
}

// The default key stands behind every recipient text on PGP's command line:
// one that would be more than one argument, or an option, refuses the load
// like any other environment that is not set properly.
TEST_F(StartupTest, DefaultKeyThatIsNoSingleUserIdRefusesTheLoad)
{
    constexpr char kCharacterBox[] = "PGPKWKEY may not contain a control character or a doublequote (\") character!";
    constexpr char kOptionBox[] = "PGPKWKEY may not begin with - or + (PGP would take it for an option)!";
    struct Case {
        const char* value;
        const char* box;  // null: loads
    };
    const Case cases[] = {
        {"Key Holder <kh@example.org>", nullptr},
        {"0x1A2B3C4D", nullptr},
        {"me\" -kr \"you", kCharacterBox},
        {"me\t-o\t/elsewhere", kCharacterBox},
        {"me\n", kCharacterBox},
        {"me\r", kCharacterBox},
        {"me\x7f", kCharacterBox},
        {"-kr", kOptionBox},
        {"+batchmode", kOptionBox},
    };
    for (const Case& row : cases) {
        test::ScopedEnvironment local;
        local.Set("PGPKWKEY", row.value);
        if (row.box == nullptr)
            ExpectLoads(row.value);
        else
            ExpectRefused(row.box);
    }
}

TEST_F(StartupTest, FormInitAcceptsMajorVersionOneAtMost)
{
    ASSERT_GT(library->Load(), 32);
    auto formInit = library->Proc<FormInitProc>("FORMINIT");
    ASSERT_NE(formInit, nullptr);

    struct Case {
        WORD version;
        std::int16_t result;
    };
    const Case cases[] = {{0x0100, 1}, {0x01FF, 1}, {0x0000, 1}, {0x0200, 0}, {0xFF00, 0}};
    for (const Case& row : cases) {
        win16::ClearUiRecords();
        WORD word = 0x7777;
        EXPECT_EQ(formInit(row.version, 0, HostWindow(), "options", &word, 0xDEADBEEF), row.result) << row.version;
        if (row.result == 1) {
            EXPECT_EQ(word, 0) << row.version;
            test::ExpectBoxes({});
        } else {
            EXPECT_EQ(word, 0x7777) << row.version;
            test::ExpectBoxes({{0, kVersionBox, "PGP Interface", 0x10}});
        }
    }
}

TEST_F(StartupTest, WepReturnsOneAndUnregistersOnce)
{
    HINSTANCE instance = library->Load();
    ASSERT_GT(instance, 32);
    ASSERT_TRUE(win16::test::Ctl3dRegistered(instance));
    unsigned unregisters = win16::test::Ctl3dUnregisterCalls();
    auto wep = library->Proc<WepProc>("WEP");
    ASSERT_NE(wep, nullptr);
    EXPECT_EQ(wep(WEP_FREE_DLL), 1);
    EXPECT_FALSE(win16::test::Ctl3dRegistered(instance));
    library->Free();  // WEP again, with nothing left to unregister
    EXPECT_EQ(win16::test::Ctl3dUnregisterCalls() - unregisters, 1u);
}

// Direct calls: FORMINIT replaces the host window each time it accepts.
TEST_F(StartupTest, FormInitStoresTheHostWindow)
{
    WORD word = 1;
    EXPECT_EQ(FORMINIT(0x0100, 0, 0x1234, "", &word, 0), 1);
    EXPECT_EQ(g_state.hostWindow, 0x1234);
    EXPECT_EQ(FORMINIT(0x0100, 0, 0x4321, "", &word, 0), 1);
    EXPECT_EQ(g_state.hostWindow, 0x4321);
    EXPECT_EQ(FORMINIT(0x0200, 0, 0x5555, "", &word, 0), 0);
    EXPECT_EQ(g_state.hostWindow, 0x4321);
}

}  // namespace
}  // namespace pgpkw
