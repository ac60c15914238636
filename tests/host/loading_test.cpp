// A library that does not load, for lack of the file or because its start-up
// refuses, ends kwhost with exit status 2 and says why.
#include "support/host_fixture.h"

#include <filesystem>

namespace host {
namespace {

class Loading : public HostTest {};

// Without the library beside it, kwhost looks for the installed layout.
TEST_F(Loading, NoLibraryBesideKwhostOrInstalledExitsTwo)
{
    // kwhost and the Windows layer alone in a folder of their own.
    std::string folder = Root() + "/lonely";
    std::filesystem::create_directory(folder);
    for (const char* file : {"kwhost", "libwin16.so"})
        std::filesystem::copy_file(std::string(PGPKW_BIN_DIR) + "/" + file, folder + "/" + file);
    ProcessResult run = Kwhost({"destroy", Work("none")}, {}, folder + "/kwhost");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.err, "kwhost: cannot load " + Root() + "/lib/pgpkw/libpgpkw.so: its folder is missing\n"))
        << run.err;
}

TEST_F(Loading, AStartUpThatFindsNoPgpExitsTwoAfterItsBox)
{
    // The build's PGPKW.INI names kwpgp by its full path; without a settings
    // file PGP is PGP.EXE, which is nowhere.
    std::string folder = Root() + "/no-settings";
    std::filesystem::create_directory(folder);
    for (const char* file : {"kwhost", "libwin16.so", "libpgpkw.so"})
        std::filesystem::copy_file(std::string(PGPKW_BIN_DIR) + "/" + file, folder + "/" + file);
    ProcessResult run =
        Kwhost({"destroy", Work("none")}, {std::nullopt, {"PGPPATH=", "PATH=/nonexistent"}, {}}, folder + "/kwhost");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.err, "PGP executable not found!")) << run.err;
    EXPECT_TRUE(Contains(run.err, "kwhost: cannot load " + folder +
                                      "/libpgpkw.so: its start-up refused (the box above says why)\n"))
        << run.err;
}

// PGP's run looks at kwhost's mappings (kwhost starts the launcher, which
// starts PGP, which runs this): a run that shows no window maps no GTK.
TEST_F(Loading, AHeadlessRunLoadsNoGtk)
{
    constexpr char kLookAtKwhost[] =
        "FAKEPGP_RUN=launcher=$(cut -d' ' -f4 /proc/$PPID/stat); kwhost=$(cut -d' ' -f4 /proc/$launcher/stat); "
        "{ if grep -q libgtk-3 /proc/$kwhost/maps; then echo GTK mapped; else echo no GTK; fi; "
        "grep -q libwin16.so /proc/$kwhost/maps && echo layer mapped; } >&2";
    std::string letter = WriteWork("letter.txt", "hello\n");
    ProcessResult run = Kwhost({"--ui", "headless", "encrypt", letter, Work("letter.asc"), "--to", "bob"},
                               {std::nullopt, {kLookAtKwhost, "FAKEPGP_EXIT=1", "DISPLAY=:0"}, {}});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "layer mapped")) << run.err;  // the look found kwhost
    EXPECT_TRUE(Contains(run.err, "no GTK")) << run.err;
}

// Without a display the desktop UI cannot serve: a usage error, before
// anything runs.
TEST_F(Loading, TheGuiWithoutADisplayExitsTwo)
{
    std::string letter = WriteWork("letter.txt", "hello\n");
    for (const std::vector<std::string>& choice :
         {std::vector<std::string>{"--ui", "gui"}, std::vector<std::string>{"--ui=gui"}, std::vector<std::string>{}}) {
        std::vector<std::string> arguments = choice;
        arguments.insert(arguments.end(), {"encrypt", letter, Work("letter.asc"), "--to", "bob"});
        ProcessResult run = Kwhost(arguments, {std::nullopt, {"KWHOST_UI=gui"}, {}});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(Contains(run.err, "kwhost: --ui gui needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set"))
            << run.err;
        EXPECT_TRUE(PgpRuns().empty());
    }
    ProcessResult unopened = Kwhost({"--ui", "gui", "encrypt", letter, Work("letter.asc"), "--to", "bob"},
                                    {std::nullopt, {"DISPLAY=:31999"}, {}});
    EXPECT_EQ(unopened.exitCode, 2) << unopened.err;
    EXPECT_TRUE(Contains(unopened.err, "kwhost: --ui gui needs a display: cannot open the display (DISPLAY=:31999)"))
        << unopened.err;
    ProcessResult unknown =
        Kwhost({"encrypt", letter, Work("letter.asc"), "--to", "bob"}, {std::nullopt, {"KWHOST_UI=desktop"}, {}});
    EXPECT_EQ(unknown.exitCode, 2) << unknown.err;
    EXPECT_TRUE(Contains(unknown.err, "KWHOST_UI names no user interface")) << unknown.err;
}

}  // namespace
}  // namespace host
