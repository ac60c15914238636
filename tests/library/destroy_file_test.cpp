// DESTROY_FILE over real files: zeroed in place at the same length, then gone;
// refused updates and failed writes leave the file and say why.
#include "exports/destroy.h"
#include "pgpkw/exports.h"
#include "library/support/file_faults.h"
#include "library/support/library_fixture.h"
#include "win16/ui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw::test {
namespace {

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::string Pattern(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>('A' + i % 23);
    return bytes;
}

class DestroyFileTest : public LibraryFixture {
protected:
    std::string File(const std::string& name, const std::string& contents)
    {
        std::string path = WorkDir() + "/" + name;
        WriteFile(path, contents);
        return path;
    }

    void ExpectOneWarning(const std::string& text)
    {
        const std::vector<win16::BoxRecord>& boxes = win16::ShownBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, "PGP Interface");
        EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes[0].owner, HostWindow());
    }
};

TEST_F(DestroyFileTest, EmptyFileIsDeletedWithoutAWord)
{
    std::string path = File("empty.txt", "");
    EXPECT_EQ(DESTROY_FILE(path.c_str()), 1);
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(win16::ShownBoxes().empty());
}

// A second hard link keeps the inode after the name is gone, so the bytes
// that the overwrite left can be read back.
TEST_F(DestroyFileTest, EveryByteIsZeroedAtTheSameLengthBeforeTheNameGoes)
{
    for (std::size_t length : {std::size_t{1}, std::size_t{4096}, std::size_t{4097}, std::size_t{3 * 4096 + 5}}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string path = File("secret.txt", Pattern(length));
        std::string witness = WorkDir() + "/witness";
        ASSERT_EQ(::link(path.c_str(), witness.c_str()), 0);

        EXPECT_EQ(DESTROY_FILE(path.c_str()), 1);
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(ReadFile(witness), std::string(length, '\0'));
        EXPECT_TRUE(win16::ShownBoxes().empty());
        ::unlink(witness.c_str());
    }
}

TEST_F(DestroyFileTest, MissingFileIsReportedAndNothingElseHappens)
{
    std::string path = WorkDir() + "/missing.txt";
    EXPECT_EQ(DESTROY_FILE(path.c_str()), 0);
    ExpectOneWarning(path + ": No such file or directory\n");
    EXPECT_FALSE(Exists(path));
}

// A symbolic link in a folder that others may write could point anywhere:
// followed, it would zero a file of the user's that nobody asked to destroy.
// Only a file that the name itself refers to is destroyed.
TEST_F(DestroyFileTest, SymbolicLinkIsRefusedAndItsTargetKept)
{
    std::string contents = Pattern(100);
    std::string target = File("precious.txt", contents);
    std::string link = WorkDir() + "/link.txt";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(DESTROY_FILE(link.c_str()), 0);
    ExpectOneWarning(link + ": " + std::strerror(ELOOP) + "\n");
    EXPECT_EQ(ReadFile(target), contents);
    EXPECT_TRUE(Exists(link));
}

TEST_F(DestroyFileTest, FileThatRefusesUpdatesKeepsItsContents)
{
    std::string contents = Pattern(5000);
    std::string path = File("readonly.txt", contents);
    // Permission bits do not stop root; the immutable attribute does.
    std::string expected;
    std::optional<FileAttributeGuard> immutable;
    if (::geteuid() == 0) {
        immutable.emplace(path, FS_IMMUTABLE_FL);
        if (!immutable->Set())
            GTEST_SKIP() << "running as root and the file system of TEMP has no immutable attribute, so no "
                            "file here refuses an update";
        expected = path + ": " + std::strerror(EPERM) + "\n";
    } else {
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        expected = path + ": " + std::strerror(EACCES) + "\n";
    }

    EXPECT_EQ(DESTROY_FILE(path.c_str()), 0);
    ExpectOneWarning(expected);
    EXPECT_EQ(ReadFile(path), contents);
}

// A write that fails part-way: the warning names the error, the file stays,
// overwritten as far as the writes got.
TEST_F(DestroyFileTest, FailedWriteLeavesTheFileInPlace)
{
    std::string path = File("big.txt", Pattern(3 * 4096));
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(DESTROY_FILE(path.c_str()), 0);
    }
    ExpectOneWarning(path + ": " + std::strerror(EFBIG) + "\n");
    ASSERT_TRUE(Exists(path));
    std::string left = ReadFile(path);
    ASSERT_EQ(left.size(), 3u * 4096);
    EXPECT_EQ(left.substr(0, 4096), std::string(4096, '\0'));
    EXPECT_EQ(left.substr(4096), Pattern(3 * 4096).substr(4096));
}

// A name that cannot go stays behind zeroed, and that is a failure: the
// file-error warning for the path, and 0.
TEST_F(DestroyFileTest, UndeletableFileStaysZeroedAndIsAFailure)
{
    std::string directory = WorkDir() + "/locked";
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    std::string path = directory + "/secret.txt";
    WriteFile(path, Pattern(100));

    std::optional<FileAttributeGuard> immutable;
    if (::geteuid() == 0) {
        immutable.emplace(directory, FS_IMMUTABLE_FL);
        if (!immutable->Set())
            GTEST_SKIP() << "running as root and the file system of TEMP has no immutable attribute, so no "
                            "directory here refuses a deletion";
    } else {
        ASSERT_EQ(::chmod(directory.c_str(), 0555), 0);
    }

    EXPECT_EQ(DESTROY_FILE(path.c_str()), 0);
    ExpectOneWarning(path + ": " + std::strerror(::geteuid() == 0 ? EPERM : EACCES) + "\n");
    EXPECT_EQ(ReadFile(path), std::string(100, '\0'));
    immutable.reset();
    ::chmod(directory.c_str(), 0755);
}

// ZeroFillStream on its own: it starts from the beginning wherever the stream
// stood, and the stream keeps the file's length.
TEST_F(DestroyFileTest, ZeroFillRewindsFirst)
{
    std::string path = File("positioned.txt", Pattern(9000));
    StreamFile file;
    OpenStream(file, path.c_str(), "r+b", 4096, g_state.hostWindow);
    ASSERT_FALSE(StreamFailed(file));
    ASSERT_EQ(std::fseek(file.stream, 7000, SEEK_SET), 0);
    std::fgetc(file.stream);

    EXPECT_TRUE(ZeroFillStream(file));
    CloseStream(file);
    EXPECT_EQ(ReadFile(path), std::string(9000, '\0'));
    EXPECT_TRUE(win16::ShownBoxes().empty());
}

}  // namespace
}  // namespace pgpkw::test
