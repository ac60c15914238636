// kwhost's temp folder when the user set neither TEMP nor TMP: a folder of
// the user's own, made 0700, in the runtime folder or in TMPDIR, and refused
// with a clear message when it is not private; TEMP and TMP still win.
#include "support/host_fixture.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

class TempFolder : public HostTest {
protected:
    // kwhost encrypt with the environment's TEMP and TMP taken out, then
    // `extra` added.
    ProcessResult Encrypt(const std::vector<std::string>& extra)
    {
        ProcessRequest request;
        request.argv = {PGPKW_BIN_DIR "/kwhost", "encrypt", WriteWork("message.txt", "Hello.\n"),
                        Work("out.asc"),         "--to",    "alice"};
        request.environment = Environment();
        // The names are matched with their "=", so only these four variables go. They are removed
        // before `extra` is added, so an inherited value can neither decide the outcome nor stand
        // beside the test's own as a duplicate.
        std::erase_if(request.environment, [](const std::string& entry) {
            return entry.starts_with("TEMP=") || entry.starts_with("TMP=") || entry.starts_with("TMPDIR=") ||
                   entry.starts_with("XDG_RUNTIME_DIR=");
        });
        request.environment.insert(request.environment.end(), extra.begin(), extra.end());
        return RunProcess(request);
    }

    // The folder the library used: the launcher hands PGP TEMP set to it.
    std::optional<std::string> UsedFolder()
    {
        std::vector<fakepgp::Record> runs = PgpRuns();
        // Anything but exactly one recorded run gives nullopt, which equals no path, so the
        // caller's comparison fails.
        return runs.size() == 1 ? runs[0].Env("TEMP") : std::nullopt;
    }

    // The mode is set by a separate chmod because create_directories is subject to the umask and
    // leaves an existing folder's mode alone: under umask 022 a wanted 0777 would end as 0755.
    std::string Folder(const std::string& name, mode_t mode)
    {
        std::string path = Work(name);
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), mode);
        return path;
    }
};

std::string OwnName()
{
    // For effective user id 1000 this is "pgpkw-1000".
    return "pgpkw-" + std::to_string(::geteuid());
}

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    // lstat looks at a link itself, not its target. A failure gives 0, which can't pass for 0700.
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(TempFolder, AFolderOfTheUsersOwnIsMadeWhenNoneIsSet)
{
    const std::string runtime = Folder("run", 0700);
    const std::string openRuntime = Folder("run-open", 0755);
    const std::string tmpdir = Folder("tmp", 01777);
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string used;
    };
    // A 0755 runtime folder is passed over for TMPDIR, and TMPDIR's trailing slash must not appear
    // doubled in the result. TEMP and TMP are used as they stand, with no subfolder.
    const Case cases[] = {
        {"the runtime folder", {"XDG_RUNTIME_DIR=" + runtime, "TMPDIR=" + tmpdir}, runtime + "/pgpkw"},
        {"a runtime folder that others may enter is none",
         {"XDG_RUNTIME_DIR=" + openRuntime, "TMPDIR=" + tmpdir},
         tmpdir + "/" + OwnName()},
        {"TMPDIR, its own folder in it", {"TMPDIR=" + tmpdir + "/"}, tmpdir + "/" + OwnName()},
        {"TEMP wins", {"TEMP=" + runtime, "XDG_RUNTIME_DIR=" + runtime}, runtime},
        {"TMP wins", {"TMP=" + tmpdir, "XDG_RUNTIME_DIR=" + runtime}, tmpdir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both candidates and the run record are cleared, so each case must create its folder
        // afresh and UsedFolder sees this case's run alone.
        std::filesystem::remove_all(runtime + "/pgpkw");
        std::filesystem::remove_all(tmpdir + "/" + OwnName());
        std::remove(PgpRunsPath().c_str());
        ProcessResult run = Encrypt(c.environment);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(UsedFolder(), c.used);
        // Folders named by TEMP or TMP keep the mode the test gave them (tmpdir has 01777), so
        // only a folder kwhost made is held to 0700.
        if (c.used != runtime && c.used != tmpdir) {
            EXPECT_EQ(ModeOf(c.used), 0700u);
        }
        EXPECT_TRUE(std::filesystem::is_empty(c.used)) << "files left in " << c.used;
    }
}

TEST_F(TempFolder, AFolderThatIsNotPrivateIsRefused)
{
    const std::string tmpdir = Folder("tmp", 01777);
    const std::string own = tmpdir + "/" + OwnName();
    struct Case {
        const char* name;
        // Run inside the loop, since all the cases put their obstacle at the same path.
        std::function<void()> make;
        std::string message;
    };
    // The link's target is itself a 0700 folder, so only the link can be the reason for refusal.
    const Case cases[] = {
        {"written by others", [&] { Folder("tmp/" + OwnName(), 0777); }, own + " may be written by other users"},
        {"a symbolic link", [&] { std::filesystem::create_directory_symlink(Folder("elsewhere", 0700), own); },
         own + " is not a directory"},
        {"a file", [&] { WriteFile(own, ""); }, own + " is not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For a symbolic link this removes the link and leaves its target.
        std::filesystem::remove_all(own);
        c.make();
        ProcessResult run = Encrypt({"TMPDIR=" + tmpdir});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "kwhost: no temp folder: " + c.message + "; set TEMP to a folder of your own\n");
    }
    EXPECT_TRUE(PgpRuns().empty());
}

// Another user's folder at the name (made by root for uid 1 here).
TEST_F(TempFolder, AnotherUsersFolderIsRefused)
{
    const std::string tmpdir = Folder("tmp", 01777);
    // Mode 0700 leaves the owner as the only thing wrong with the folder.
    const std::string own = Folder("tmp/" + OwnName(), 0700);
    // The new owner must differ from the running user, hence 2 when that is 1; a group of -1
    // leaves the group unchanged.
    if (::chown(own.c_str(), ::geteuid() == 1 ? 2 : 1, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here";
    ProcessResult run = Encrypt({"TMPDIR=" + tmpdir});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.err, "kwhost: no temp folder: " + own + " belongs to another user")) << run.err;
    EXPECT_TRUE(PgpRuns().empty());
}

}  // namespace
}  // namespace host
