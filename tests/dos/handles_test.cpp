// Handle calls, attributes and the null device.
#include "dos/files.h"
#include "dos/handles.h"
#include "support/files.h"
#include "support/scratch_dir.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace dos = pgpkw::dos;

// Runs the dos handle calls against real files, pipes and descriptors of the host and compares
// what they return with what the host itself reports. A call gives a result that holds either a
// value or an error number, and an opened handle is a plain descriptor, which the test closes
// itself or hands to a UniqueHandle. The null device tests use relative names, so their fixture
// first moves the process into a scratch folder. Tests that replace a standard handle duplicate it
// first and force the duplicate back before they end. The null device is recognised by its device
// number, not by the name it was opened under.
bool IsHostNullDevice(int handle)
{
    struct stat opened {};
    struct stat device {};
    // st_rdev identifies a device only for device nodes, hence the character device check before
    // the comparison.
    return ::fstat(handle, &opened) == 0 && ::stat("/dev/null", &device) == 0 && S_ISCHR(opened.st_mode) &&
           opened.st_rdev == device.st_rdev;
}

// Runs the test with the scratch folder as the current directory.
class InScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old directory must be read before the change. TearDown returns to it while the
        // fixture's members still exist, so the process has left the folder by the time scratch is
        // destroyed.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(scratch.Path());
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    pgpkw::test::ScratchDir scratch;

private:
    std::filesystem::path m_previous;
};

using NullDeviceTest = InScratchDirectory;

TEST_F(NullDeviceTest, TheBareNulOpensTheNullDevice)
{
    for (const char* path : {"nul"}) {
        dos::Result<int> reading = dos::OpenForReading(path);
        ASSERT_TRUE(reading.Ok()) << path << ": " << std::strerror(reading.ErrorNumber());
        EXPECT_TRUE(IsHostNullDevice(reading.Value())) << path;
        ::close(reading.Value());

        dos::Result<int> appending = dos::OpenForAppending(path);
        ASSERT_TRUE(appending.Ok()) << path;
        EXPECT_TRUE(IsHostNullDevice(appending.Value())) << path;
        ::close(appending.Value());

        EXPECT_TRUE(dos::CheckExists(path).Ok()) << path;
    }
    // Appending creates a file that is missing, so an empty folder shows that "nul" never became a
    // file on disk.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path())) << "a file was created for the null device";
}

TEST_F(NullDeviceTest, OtherNamesAreOrdinaryFiles)
{
    // A file merely called nul is a file: nothing else on the system takes it
    // for the null device.
    std::filesystem::create_directory(scratch / "sub");
    // Near misses: one letter more or less, other case, an extension, a folder in front or behind.
    // None of them exists, so each must fail with ENOENT, where a name taken for the device would
    // open. "sub" does exist, so "sub/nul" fails for the file itself.
    for (const char* path :
         {"nullx", "xnul", "nul/file", "nu", "NUL", "Nul", "nul.txt", "NUL.DAT", "sub/nul", "/no/such/dir/nul"}) {
        dos::Result<int> reading = dos::OpenForReading(path);
        EXPECT_EQ(reading.ErrorNumber(), ENOENT) << path;
        EXPECT_FALSE(dos::CheckExists(path).Ok()) << path;
    }
    // Appending creates these as regular files, and Delete accepts them, unlike the exact
    // lower-case "nul", which it refuses. "sub/NUL" relies on the folder made above.
    for (const char* path : {"Nul", "nul.txt", "sub/NUL"}) {
        dos::Result<int> appending = dos::OpenForAppending(path);
        ASSERT_TRUE(appending.Ok()) << path;
        EXPECT_FALSE(IsHostNullDevice(appending.Value())) << path;
        ::close(appending.Value());
        EXPECT_TRUE(std::filesystem::is_regular_file(scratch / path)) << path;
        EXPECT_TRUE(dos::Delete(path).Ok()) << path;
    }
    dos::Result<int> created = dos::OpenForAppending("nullx");
    ASSERT_TRUE(created.Ok());
    EXPECT_FALSE(IsHostNullDevice(created.Value()));
    ::close(created.Value());
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "nullx"));
}

TEST_F(NullDeviceTest, NullDeviceIsNeverDeleted)
{
    dos::Result<void> deleted = dos::Delete("nul");
    EXPECT_EQ(deleted.ErrorNumber(), EACCES);
    // The refusal alone would not show that the device node is still there, which matters when the
    // tests run with rights to remove it.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(AttributesTest, ReadOnlyMeansTheOwnerMayNotWrite)
{
    pgpkw::test::ScratchDir scratch;
    struct Case {
        // Only the owner's write bit decides: 0466 lets group and others write, yet the owner
        // digit 4 lacks the 2, so EACCES is expected. The same is expected when root runs the
        // test, whom the kernel would not stop.
        mode_t mode;
        int error;
    } cases[] = {{0644, 0}, {0600, 0}, {0444, EACCES}, {0466, EACCES}, {0000, EACCES}};
    for (const Case& c : cases) {
        std::string path = scratch.Write("file", "x", c.mode);
        dos::Result<int> opened = dos::OpenOwnForUpdate(path.c_str());
        EXPECT_EQ(opened.ErrorNumber(), c.error) << std::oct << c.mode;
        if (opened.Ok())
            ::close(opened.Value());
        // Existence does not depend on the file's own permissions: even mode 0000 is found.
        EXPECT_TRUE(dos::CheckExists(path.c_str()).Ok()) << std::oct << c.mode;
    }
    std::string missing = scratch / "missing";
    EXPECT_EQ(dos::CheckExists(missing.c_str()).ErrorNumber(), ENOENT);
    EXPECT_EQ(dos::OpenOwnForUpdate(missing.c_str()).ErrorNumber(), ENOENT);
}

// In a folder that others may write: the user's own regular file with one
// link, never reached through a symbolic link, never created.
TEST(AttributesTest, OwnFilesAreOpenedOnlyAsThemselves)
{
    pgpkw::test::ScratchDir scratch;
    std::string own = scratch.Write("own", "x", 0600);
    std::string link = scratch / "link";
    std::filesystem::create_symlink(own, link);
    std::string second = scratch / "second";
    // The hard link gets a file of its own, because a second link raises the link count under both
    // names and "own" would then be refused too.
    std::string linked = scratch.Write("linked", "x", 0600);
    std::filesystem::create_hard_link(linked, second);
    std::string directory = scratch.MakeDirectory("folder");
    std::string missing = scratch / "missing";
    struct Case {
        std::string path;
        // The symbolic link gives ELOOP although it leads to the acceptable file "own"; "second"
        // gives EPERM because its file has two links.
        int error;
    } cases[] = {{own, 0}, {link, ELOOP}, {second, EPERM}, {directory, EISDIR}, {missing, ENOENT}};
    for (const Case& c : cases) {
        for (auto open : {dos::OpenOwnForReading, dos::OpenOwnForAppending, dos::OpenOwnForUpdate}) {
            dos::Result<int> opened = open(c.path.c_str());
            EXPECT_EQ(opened.ErrorNumber(), c.error) << c.path;
            if (opened.Ok())
                ::close(opened.Value());
        }
    }
    // Checked after all three ways of opening, as appending or updating could have left a new file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(HandlesTest, DirectoryCannotBeOpenedAsAFile)
{
    pgpkw::test::ScratchDir scratch;
    // On Linux a plain read-only open of a directory succeeds, so EISDIR has to come from an
    // additional check when reading.
    EXPECT_EQ(dos::OpenForReading(scratch.Path().c_str()).ErrorNumber(), EISDIR);
    EXPECT_EQ(dos::OpenForAppending(scratch.Path().c_str()).ErrorNumber(), EISDIR);
}

TEST(HandlesTest, AppendingKeepsTheContent)
{
    pgpkw::test::ScratchDir scratch;
    std::string path = scratch.Write("file", "old ");
    dos::Result<int> appending = dos::OpenForAppending(path.c_str());
    ASSERT_TRUE(appending.Ok());
    // The file holds four bytes. Writing at its start instead of its end would leave "new " rather
    // than "old new".
    ASSERT_TRUE(dos::Write(appending.Value(), "new", 3).Ok());
    ASSERT_TRUE(dos::Close(appending.Value()).Ok());
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(path), "old new");
}

TEST(HandlesTest, ForcedStandardOutputCanBeRestoredFromItsDuplicate)
{
    pgpkw::test::ScratchDir scratch;
    struct stat before {};
    ASSERT_EQ(::fstat(dos::kStandardOutput, &before), 0);

    dos::Result<int> saved = dos::Duplicate(dos::kStandardOutput);
    ASSERT_TRUE(saved.Ok());
    dos::Result<int> file = dos::OpenForAppending((scratch / "out").c_str());
    ASSERT_TRUE(file.Ok());
    ASSERT_TRUE(dos::ForceDuplicate(file.Value(), dos::kStandardOutput).Ok());
    // Standard output stays open on the file, since both descriptors share one open file and
    // closing one leaves the other.
    ASSERT_TRUE(dos::Close(file.Value()).Ok());
    ASSERT_TRUE(dos::Write(dos::kStandardOutput, "redirected", 10).Ok());
    ASSERT_TRUE(dos::ForceDuplicate(saved.Value(), dos::kStandardOutput).Ok());
    ASSERT_TRUE(dos::Close(saved.Value()).Ok());

    struct stat after {};
    ASSERT_EQ(::fstat(dos::kStandardOutput, &after), 0);
    // Device and inode together identify a file, so equal pairs mean standard output is back where
    // it was.
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(scratch / "out"), "redirected");
}

TEST(HandlesTest, ClosedStandardHandleIsOpenedOnTheNullDevice)
{
    dos::Result<int> saved = dos::Duplicate(dos::kStandardInput);
    ASSERT_TRUE(saved.Ok());
    ASSERT_EQ(::close(dos::kStandardInput), 0);
    dos::EnsureStandardHandles();
    // Kept in a variable so that standard input is restored before the outcome is reported.
    bool onNullDevice = IsHostNullDevice(dos::kStandardInput);
    ASSERT_TRUE(dos::ForceDuplicate(saved.Value(), dos::kStandardInput).Ok());
    ASSERT_TRUE(dos::Close(saved.Value()).Ok());
    EXPECT_TRUE(onNullDevice);
}

TEST(HandlesTest, ReadAllTakesEveryWriteUpToTheEndOrTheBufferSize)
{
    struct Case {
        const char* name;
        std::size_t size;
        const char* expected;
    };
    const Case cases[] = {
        {"room for more", 16, "first second"},
        {"exactly fitting", 12, "first second"},
        {"one too small", 11, "first secon"},
    };
    for (const Case& c : cases) {
        dos::Result<dos::Pipe> pipe = dos::CreatePipe();
        ASSERT_TRUE(pipe.Ok()) << c.name;
        dos::UniqueHandle readEnd(pipe.Value().readEnd);
        dos::UniqueHandle writeEnd(pipe.Value().writeEnd);
        ASSERT_TRUE(dos::Write(writeEnd.Get(), "first ", 6).Ok());
        ASSERT_TRUE(dos::Write(writeEnd.Get(), "second", 6).Ok());
        // End of file comes only once the last write end is closed. Without this, the case with
        // room for 16 bytes would wait for more after the 12 that were written.
        ASSERT_TRUE(writeEnd.Close().Ok());
        // One byte more than ReadAll is told of, filled with a marker, so that a write past the
        // count shows. With size 16 and 12 bytes read, five markers must remain; with size 11,
        // one.
        std::string buffer(c.size + 1, '#');
        dos::Result<std::size_t> got = dos::ReadAll(readEnd.Get(), buffer.data(), c.size);
        ASSERT_TRUE(got.Ok()) << c.name;
        EXPECT_EQ(buffer.substr(0, got.Value()), c.expected) << c.name;
        EXPECT_EQ(buffer.substr(got.Value()), std::string(c.size + 1 - got.Value(), '#'))
            << c.name << ": past the count";
    }
}

TEST(HandlesTest, PipeEndsAreClosedOnExec)
{
    dos::Result<dos::Pipe> pipe = dos::CreatePipe();
    ASSERT_TRUE(pipe.Ok());
    dos::UniqueHandle readEnd(pipe.Value().readEnd);
    dos::UniqueHandle writeEnd(pipe.Value().writeEnd);
    // The flag belongs to each descriptor, so both ends are checked. A program that inherited the
    // write end would keep the reader from seeing the end.
    EXPECT_NE(::fcntl(readEnd.Get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(writeEnd.Get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(HandlesTest, SetFileLengthCutsTheFileAndKeepsThePosition)
{
    pgpkw::test::ScratchDir scratch;
    std::string path = scratch.Write("file", "0123456789");
    dos::Result<int> opened = dos::OpenOwnForUpdate(path.c_str());
    ASSERT_TRUE(opened.Ok());
    dos::UniqueHandle file(opened.Value());
    // Overwrites from the start, giving "ab23456789" with the position at 2. Cutting to 4 bytes
    // leaves "ab23" and must not move the position.
    ASSERT_TRUE(dos::Write(file.Get(), "ab", 2).Ok());
    ASSERT_TRUE(dos::SetFileLength(file.Get(), 4).Ok());
    EXPECT_EQ(dos::Seek(file.Get(), 0, SEEK_CUR).Value(), 2);
    EXPECT_EQ(dos::FileLength(file.Get()).Value(), 4);
    ASSERT_TRUE(file.Close().Ok());
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(path), "ab23");
}

TEST(HandlesTest, FailedCallsGiveTheirErrorNumber)
{
    char byte;
    EXPECT_EQ(dos::Read(-1, &byte, 1).ErrorNumber(), EBADF);
    EXPECT_EQ(dos::ReadAll(-1, &byte, 1).ErrorNumber(), EBADF);
    EXPECT_EQ(dos::Write(-1, &byte, 1).ErrorNumber(), EBADF);
    EXPECT_EQ(dos::Duplicate(-1).ErrorNumber(), EBADF);
    // The target 5 is a possible descriptor number, so the error comes from the source.
    EXPECT_EQ(dos::ForceDuplicate(-1, 5).ErrorNumber(), EBADF);
    EXPECT_EQ(dos::Seek(-1, 0, SEEK_END).ErrorNumber(), EBADF);
    EXPECT_EQ(dos::SetFileLength(-1, 0).ErrorNumber(), EBADF);
    EXPECT_EQ(dos::Close(-1).ErrorNumber(), EBADF);
}

}  // namespace
