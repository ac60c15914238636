// The installed layout works from where it was installed: kwhost in bin/
// finds the Windows layer and the library's folder in lib/pgpkw/ by their
// places relative to it, not by the build folder, and the launcher runs PGP
// there. The settings lie in etc/pgpkw/, linked from the library's folder;
// the mail clients' settings, the man pages and kwhost's bash completion
// are installed beside.
#include "e2e/support/keyring.h"
#include "support/elf_image.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <optional>
#include <sys/stat.h>

namespace {

using pgpkw::test::Contains;
using pgpkw::test::FileExists;
using pgpkw::test::ProcessRequest;
using pgpkw::test::ProcessResult;
using pgpkw::test::ReadFile;
using pgpkw::test::RunProcess;
using pgpkw::test::ScratchDir;
using pgpkw::test::WriteFile;

class Installed : public ::testing::Test {
protected:
    // One installation for the whole program.
    static void SetUpTestSuite()
    {
        s_prefix.emplace("kwinstall");
        ProcessRequest request;
        request.argv = {PGPKW_CMAKE, "--install", PGPKW_BUILD_DIR, "--prefix", s_prefix->Path()};
        request.environment = {"PATH=/usr/bin:/bin"};
        ProcessResult install = RunProcess(request);
        s_installOutput = install.out + install.err;
        s_installed = install.exitCode == 0;
    }
    static void TearDownTestSuite() { s_prefix.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_installed) << s_installOutput;
        m_work.emplace("kwinstall-work");
        for (const char* folder : {"temp", "windows"})
            m_work->MakeDirectory(folder);
    }
    void TearDown() override { m_work.reset(); }

    static std::string Prefix(const std::string& path) { return *s_prefix / path; }
    static std::string LibraryFolder() { return Prefix(PGPKW_INSTALL_LIBRARY_FOLDER); }
    std::string Work(const std::string& name) const { return *m_work / name; }

    // The installed kwhost, with nothing of the build on its way.
    ProcessResult Kwhost(const std::vector<std::string>& arguments, const std::vector<std::string>& extra = {},
                         const std::optional<std::string>& fd3 = std::nullopt)
    {
        ProcessRequest request;
        request.argv = {Prefix("bin/kwhost")};
        request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
        request.environment = {"PATH=/usr/bin:/bin", "HOME=" + m_work->Path(),
                               "GNUPGHOME=" + e2e::SharedKeyRing().Home(), "TEMP=" + Work("temp"),
                               "WINDIR=" + Work("windows")};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                request.environment.push_back(std::string(name) + "=" + value);
        request.environment.insert(request.environment.end(), extra.begin(), extra.end());
        request.fd3 = fd3;
        return RunProcess(request);
    }

private:
    static inline std::optional<ScratchDir> s_prefix;
    static inline std::string s_installOutput;
    static inline bool s_installed = false;
    std::optional<ScratchDir> m_work;
};

bool Executable(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0;
}

TEST_F(Installed, TheLayoutHasKwhostTheLibrarysFolderAndTheManPage)
{
    EXPECT_TRUE(Executable(Prefix("bin/kwhost")));
    for (const char* program : {"pgpkwdos", "kwpgp"})
        EXPECT_TRUE(Executable(LibraryFolder() + "/" + program)) << program;
    for (const char* file : {"libpgpkw.so", "libwin16.so", "libwin16tty.so", "PGPKW.INI", "PGPKW-pgpgpg.INI"})
        EXPECT_TRUE(FileExists(LibraryFolder() + "/" + file)) << file;
    // The installed settings name the installed kwpgp, not the build's.
    EXPECT_TRUE(Contains(ReadFile(LibraryFolder() + "/PGPKW.INI"), "\nPGPEXE=" + LibraryFolder() + "/kwpgp\n"))
        << ReadFile(LibraryFolder() + "/PGPKW.INI");
    // A build without scdoc (-DPGPKW_MAN_PAGES=OFF) installs none.
    for (const char* page : {"kwhost.1.gz", "kwpgp.1.gz"})
        EXPECT_EQ(FileExists(Prefix("share/man/man1/") + page), PGPKW_MAN_PAGES) << page;
    EXPECT_TRUE(Executable(Prefix("bin/kwpgp")));
    EXPECT_EQ(std::filesystem::read_symlink(Prefix("bin/kwpgp")), std::filesystem::path("../lib/pgpkw/kwpgp"));
}

// PGPKW.INI lies in the settings folder, where a package manager keeps a
// user's change; the library's folder links to it by a relative path, so
// that the prefix can move.
TEST_F(Installed, TheSettingsFolderHoldsPgpkwIniAndTheLibrarysFolderLinksToIt)
{
    std::string settings = Prefix("etc/pgpkw/PGPKW.INI");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(settings)));
    EXPECT_EQ(std::filesystem::read_symlink(LibraryFolder() + "/PGPKW.INI"),
              std::filesystem::path("../../etc/pgpkw/PGPKW.INI"));
    EXPECT_EQ(std::filesystem::canonical(LibraryFolder() + "/PGPKW.INI"), std::filesystem::canonical(settings));
}

// The library reads the settings through the link: a PGPEXE changed in
// etc/pgpkw/ is the PGP that runs.
TEST_F(Installed, TheLibraryReadsTheSettingsFolder)
{
    std::string settings = Prefix("etc/pgpkw/PGPKW.INI");
    std::string shipped = ReadFile(settings);
    WriteFile(settings, "[General]\nPGPEXE=" FAKEPGP_PATH "\nPGPKWDOS=pgpkwdos\nPassPhraseTo=PGPPASSFD\n");
    WriteFile(Work("message.txt"), "Hello.\n");
    std::string record = Work("pgp-runs");
    ProcessResult run =
        Kwhost({"encrypt", Work("message.txt"), Work("out.asc"), "--to", "alice"}, {"FAKEPGP_RECORD=" + record});
    WriteFile(settings, shipped);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(FileExists(record)) << "the PGP of etc/pgpkw/PGPKW.INI did not run: " << run.err;
}

// A host builds against what the install gives it, found through pgpkw.pc
// alone: the library's headers, the Windows layer's, and the layer to link,
// which the program then finds at run time.
TEST_F(Installed, AHostBuildsAgainstTheHeadersThatPkgConfigNames)
{
    WriteFile(Work("host.cpp"),
              "#include <pgpkw/exports.h>\n"
              "#include <win16/ui.h>\n"
              "#include <cstdio>\n"
              "int main()\n"
              "{\n"
              "    DWORD version = GetVersion();\n"
              "    std::printf(\"%u.%u %zu\\n\", LOBYTE(version), HIBYTE(version), pgpkw::kLongestPath);\n"
              "}\n");
    ProcessRequest build;
    build.argv = {"/bin/sh",
                  "-c",
                  "\"$0\" -std=c++20 $1 -o \"$2\" \"$3\" $(pkg-config --cflags --libs pgpkw)",
                  PGPKW_CXX,
                  PGPKW_HOST_FLAGS,
                  Work("host"),
                  Work("host.cpp")};
    build.environment = {"PATH=/usr/bin:/bin", "PKG_CONFIG_PATH=" + Prefix("lib/pkgconfig")};
    ProcessResult built = RunProcess(build);
    ASSERT_EQ(built.exitCode, 0) << built.err;

    ProcessRequest run;
    run.argv = {Work("host")};
    run.environment = {"PATH=/usr/bin:/bin"};
    ProcessResult ran = RunProcess(run);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "3.10 259\n");
}

// The mail clients' settings and the bash completion, as they stand in
// contrib/.
TEST_F(Installed, TheMailClientsSettingsAndTheCompletionAreContribs)
{
    struct Copy {
        const char* installed;
        const char* source;
    };
    for (const Copy& file : {Copy{"share/doc/pgpkw/examples/neomuttrc", "contrib/neomuttrc"},
                             Copy{"share/doc/pgpkw/examples/muttrc", "contrib/muttrc"},
                             Copy{"share/bash-completion/completions/kwhost", "contrib/kwhost.bash-completion"}}) {
        ASSERT_TRUE(FileExists(Prefix(file.installed))) << file.installed;
        EXPECT_EQ(ReadFile(Prefix(file.installed)), ReadFile(PGPKW_SOURCE_DIR "/" + std::string(file.source)))
            << file.installed;
    }
    for (const char* file : {"share/doc/pgpkw/copyright", "share/doc/pgpkw/changelog.Debian.gz"})
        EXPECT_TRUE(FileExists(Prefix(file))) << file;
}

// The installed completion, run by bash's own completion framework on the
// installed kwhost: the words it offers after what was typed.
struct Completion {
    const char* name;
    std::vector<std::string> typed;  // the words, the last one being completed
    std::vector<std::string> offered;
};

void PrintTo(const Completion& completion, std::ostream* out)
{
    *out << completion.name;
}

class InstalledCompletion : public Installed, public ::testing::WithParamInterface<Completion> {};

TEST_P(InstalledCompletion, OffersTheWordsThatKwhostTakes)
{
    std::string words;
    for (const std::string& word : GetParam().typed)
        words += " '" + word + "'";
    std::string script = "source /usr/share/bash-completion/bash_completion\nsource '" +
                         Prefix("share/bash-completion/completions/kwhost") + "'\nCOMP_WORDS=(kwhost" + words +
                         ")\nCOMP_CWORD=" + std::to_string(GetParam().typed.size()) +
                         "\nCOMP_LINE=\"${COMP_WORDS[*]}\"\nCOMP_POINT=${#COMP_LINE}\n_kwhost kwhost\n"
                         "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    ProcessRequest request;
    request.argv = {"/bin/bash", "-c", script};
    request.environment = {"PATH=" + Prefix("bin") + ":/usr/bin:/bin", "HOME=/nonexistent"};
    ProcessResult run = RunProcess(request);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> offered;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            offered.push_back(line);
    std::sort(offered.begin(), offered.end());
    std::vector<std::string> expected = GetParam().offered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected) << run.err;
}

const Completion kCompletions[] = {
    {"Commands", {""}, {"decrypt", "destroy", "encrypt", "keys", "sign", "verify"}},
    {"CommandsByTheirStart", {"de"}, {"decrypt", "destroy"}},
    {"GlobalOptions", {"--"}, {"--help", "--passphrase-fd", "--ui", "--version"}},
    {"TheUserInterfaces", {"--ui", ""}, {"headless", "tty"}},
    {"OptionsOfACommandAndTheGlobalOnes",
     {"keys", "--"},
     {"--add", "--check", "--help", "--passphrase-fd", "--ui", "--version"}},
};

INSTANTIATE_TEST_SUITE_P(Kwhost, InstalledCompletion, ::testing::ValuesIn(kCompletions),
                         [](const ::testing::TestParamInfo<Completion>& info) { return std::string(info.param.name); });

// Every program and library, installed and in the build folder, finds its
// libraries beside itself or in the system's folders, never in the caller's
// current folder: a run path entry that is empty or relative would make the
// loader take a libgpgme.so or libc.so.6 from wherever kwhost was started.
TEST_F(Installed, NoRunPathReachesTheCurrentFolder)
{
    std::vector<std::string> files{Prefix("bin/kwhost"), PGPKW_BUILD_DIR "/bin/kwhost"};
    for (const char* name : {"pgpkwdos", "kwpgp", "libpgpkw.so", "libwin16.so", "libwin16tty.so"}) {
        files.push_back(LibraryFolder() + "/" + name);
        files.push_back(PGPKW_BUILD_DIR "/bin/" + std::string(name));
    }
    for (const std::string& file : files) {
        for (const std::string& entry : pgpkw::test::RunPathEntries(file))
            EXPECT_TRUE(entry.starts_with("$ORIGIN") || entry.starts_with("/")) << file << ": \"" << entry << "\"";
    }
}

// The dynamic loader's answer for the installed kwhost: the Windows layer of
// the installed library folder.
TEST_F(Installed, KwhostTakesTheWindowsLayerOfTheInstalledLibraryFolder)
{
    ProcessResult trace = Kwhost({"--version"}, {"LD_TRACE_LOADED_OBJECTS=1"});
    EXPECT_EQ(trace.exitCode, 0) << trace.err;
    std::string expected = "libwin16.so => " + Prefix("bin/../") + PGPKW_INSTALL_LIBRARY_FOLDER + "/libwin16.so";
    EXPECT_TRUE(Contains(trace.out, expected)) << trace.out;
}

// The launcher of the installed folder runs PGP there, with the installed
// PGPKW.INI: the stand-in PGP says where it ran.
TEST_F(Installed, TheLauncherRunsPgpInTheInstalledLibraryFolder)
{
    WriteFile(Work("message.txt"), "Hello.\n");
    std::string record = Work("pgp-runs");
    ProcessResult run = Kwhost({"encrypt", Work("message.txt"), Work("out.asc"), "--to", "alice"},
                               {"PGPPATH=" FAKEPGP_PATH, "FAKEPGP_RECORD=" + record});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(ReadFile(record), "\ncwd " + LibraryFolder() + "\n")) << ReadFile(record);
}

// A message encrypted to Alice and decrypted again by the installed copy,
// with the real pgp, as a filter.
TEST_F(Installed, EncryptsAndDecryptsWithTheRealPgp)
{
    const std::string text = "A word for the installed copy.\n";
    WriteFile(Work("message.txt"), text);
    ProcessResult encrypted = Kwhost({"encrypt", Work("message.txt"), "-", "--to", "alice@example.org"});
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
    ASSERT_TRUE(Contains(encrypted.out, "-----BEGIN PGP MESSAGE-----")) << encrypted.out;
    WriteFile(Work("message.asc"), encrypted.out);

    ProcessResult decrypted = Kwhost({"--passphrase-fd", "3", "decrypt", Work("message.asc"), "-"}, {},
                                     std::string(e2e::kAlicePassphrase) + "\n");
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out.substr(0, text.size()), text) << decrypted.out;
}

}  // namespace
