// LoadLibrary, FreeLibrary, GetProcAddress, GetModuleFileName, UnlockSegment
// and resources, with the test modules that log their entry and exit.
#include "win16/support/kernel_fixture.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using pgpkw::test::ScopedEnvironment;
using pgpkw::test::WriteFile;
using win16_kernel_test::KernelTest;
using win16_kernel_test::ReadLines;

// Loads real shared objects with LoadLibrary and follows them from entry to exit. SetUp names a
// log file in the environment; the modules add a line to it when InitLibrary and WEP run, and Log
// reads the lines back so that tests can count them. A result above 32 is an instance and anything
// else an error code, so tests assert that before they use it. A module stays loaded until its
// last use is freed, so tests pair their loads with FreeLibrary.
class Loader : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        m_log.emplace("WIN16_TEST_MODULE_LOG", LogPath().string());
    }
    std::filesystem::path LogPath() const { return Folder() / "module.log"; }
    std::vector<std::string> Log() const { return ReadLines(LogPath()); }
    // Reported module names have symbolic links resolved, so the expected path must be made
    // canonical too.
    static std::string RealPath(const char* path) { return std::filesystem::canonical(path).string(); }

private:
    // Optional because the log path is only put together in SetUp, after the base class has been
    // set up.
    std::optional<ScopedEnvironment> m_log;
};

// The layer's state is one per process: a module that needs libwin16.so
// gets the one already loaded (the test build, by its soname), not a copy.
TEST_F(Loader, AModuleSharesTheOneLayerOfTheProcess)
{
    const HINSTANCE instance = LoadLibrary(WIN16_ACCEPTING_MODULE);
    ASSERT_GT(instance, 32);
    // One library shows up in several lines of the map, one for each mapped range. The set folds
    // equal paths into one, so a second entry means a second file.
    std::set<std::string> layers;
    for (const std::string& line : ReadLines("/proc/self/maps")) {
        // The path runs from the first slash to the end of the line; anonymous mappings have none.
        const std::size_t path = line.find('/');
        if (path != std::string::npos && line.ends_with("/libwin16.so"))
            layers.insert(line.substr(path));
    }
    FreeLibrary(instance);
    EXPECT_EQ(layers.size(), 1u) << ::testing::PrintToString(layers);
}

TEST_F(Loader, AcceptedModuleIsInitialisedAndKnowsItsFileDuringInit)
{
    const HINSTANCE instance = LoadLibrary(WIN16_ACCEPTING_MODULE);
    ASSERT_GT(instance, 32) << "LoadLibrary result " << instance;
    const std::string path = RealPath(WIN16_ACCEPTING_MODULE);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u);
    // Instance and segment are the same number, which is why SegmentLockCount can be asked with
    // the instance below. The path at the end shows that the module could already look up its own
    // name while InitLibrary ran.
    EXPECT_EQ(log[0], "init instance=" + std::to_string(instance) + " segment=" + std::to_string(instance) +
                          " heap=4096 command=[] unlocked=1 name=" + path);

    char name[260];
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(GetModuleFileName(instance, name, sizeof name), static_cast<int>(path.size()));
    EXPECT_EQ(name, path);
    // Room for 5 holds 4 characters and the terminator, and the result counts only the characters.
    EXPECT_EQ(GetModuleFileName(instance, name, 5), 4);
    EXPECT_EQ(std::string(name), path.substr(0, 4));
    EXPECT_EQ(win16::test::SegmentLockCount(instance), 0) << "InitLibrary unlocked its data segment";

    // The cast has to match the signature of the export, since a call through another function
    // type is undefined.
    const auto answer = reinterpret_cast<int (*)()>(GetProcAddress(instance, "ModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(instance, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetProcAddress(instance, MAKEINTRESOURCE(1)), nullptr) << "no ordinals";

    FreeLibrary(instance);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[1], "wep 0");
    EXPECT_EQ(GetModuleFileName(instance, name, sizeof name), 0) << "the instance is gone";
    EXPECT_EQ(GetProcAddress(instance, "ModuleAnswer"), nullptr);
    // -1 means that the segment is unknown, while 0 is a known segment without locks.
    EXPECT_EQ(win16::test::SegmentLockCount(instance), -1);
}

TEST_F(Loader, RefusedModuleIsUnloadedWithoutWep)
{
    // 20 is an error code, not an instance, so there is nothing to free.
    EXPECT_EQ(LoadLibrary(WIN16_REFUSING_MODULE), 20);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u) << "InitLibrary ran, WEP did not";
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(log[0].rfind("init ", 0), 0u);
}

TEST_F(Loader, DialogTemplatesAreFoundByNumberAndType)
{
    const HINSTANCE instance = LoadLibrary(WIN16_ACCEPTING_MODULE);
    ASSERT_GT(instance, 32);
    const DLGTEMPLATE16* dialog = win16::test::ModuleDialogTemplate(instance, 103);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->caption, "Module Dialog");
    ASSERT_EQ(dialog->itemCount, 1);
    EXPECT_EQ(dialog->items[0].id, IDOK);
    EXPECT_EQ(win16::test::ModuleDialogTemplate(instance, 104), nullptr) << "104 is not a dialog";
    EXPECT_EQ(win16::test::ModuleDialogTemplate(instance, 105), nullptr);
    EXPECT_EQ(win16::test::ModuleDialogTemplate(0, 103), nullptr);
    FreeLibrary(instance);
}

TEST_F(Loader, LoadingTwiceCountsUsesAndTheLastFreeCallsWep)
{
    const HINSTANCE first = LoadLibrary(WIN16_ACCEPTING_MODULE);
    // The second load adds a use to the same instance, so two FreeLibrary calls are needed before
    // WEP runs.
    const HINSTANCE second = LoadLibrary(WIN16_ACCEPTING_MODULE);
    ASSERT_GT(first, 32);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Log().size(), 1u) << "InitLibrary runs once";
    FreeLibrary(first);
    EXPECT_EQ(Log().size(), 1u) << "one use is left";
    EXPECT_NE(GetProcAddress(first, "ModuleAnswer"), nullptr);
    FreeLibrary(first);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[1], "wep 0");
}

TEST_F(Loader, FailedLoadsGiveErrorCodes)
{
    WriteFile(Folder() / "libgarbage.so", "this is not a shared object");
    // 2 is a missing file, 3 a missing directory on the way to it, and 11 something that exists
    // but is no loadable module, a directory included. An empty name counts as a missing file.
    const struct {
        std::string path;
        HINSTANCE expected;
    } cases[] = {
        {(Folder() / "libmissing.so").string(), 2},
        {(Folder() / "nodir" / "libmissing.so").string(), 3},
        {(Folder() / "libgarbage.so").string(), 11},
        {Folder().string(), 11},
        {"", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadLibrary(c.path.c_str()), c.expected) << c.path;
    // None of the cases got as far as running a module's InitLibrary.
    EXPECT_TRUE(Log().empty());
}

TEST_F(Loader, BareNameIsLookedForInTheCurrentDirectory)
{
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(WIN16_TEST_MODULE_DIR);
    // Only the file name is passed, without a slash, so the directory has to come from the working
    // directory set above. That is put back before the ASSERT, which could leave the test early.
    const HINSTANCE instance = LoadLibrary(std::filesystem::path(WIN16_ACCEPTING_MODULE).filename().c_str());
    std::filesystem::current_path(saved);
    ASSERT_GT(instance, 32);
    char name[260];
    GetModuleFileName(instance, name, sizeof name);
    EXPECT_EQ(name, RealPath(WIN16_ACCEPTING_MODULE));
    FreeLibrary(instance);
}

TEST_F(Loader, InstanceZeroIsTheRunningProgram)
{
    char name[260];
    GetModuleFileName(0, name, sizeof name);
    EXPECT_EQ(name, std::filesystem::canonical("/proc/self/exe").string());
}

TEST_F(Loader, UnlockSegmentNamesAModuleSegment)
{
    const HINSTANCE instance = LoadLibrary(WIN16_ACCEPTING_MODULE);
    ASSERT_GT(instance, 32);
    // True says that the segment is known, not that a lock was released; the count stays at 0 and
    // does not go negative.
    EXPECT_TRUE(UnlockSegment(instance)) << "a module's segment, already unlocked";
    EXPECT_EQ(win16::test::SegmentLockCount(instance), 0);
    // -1 stands for the segment of the module whose entry is running, so it names nothing outside
    // InitLibrary.
    EXPECT_FALSE(UnlockSegment(static_cast<WORD>(-1))) << "no module's entry is running";
    EXPECT_FALSE(UnlockSegment(0x1234));
    FreeLibrary(instance);
}

}  // namespace
