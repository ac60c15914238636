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

}  // namespace
}  // namespace host
