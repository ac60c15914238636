// OpenFile with its flags and DOS error codes, and handle I/O.
#include "win16/support/kernel_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using pgpkw::test::ReadFile;
using pgpkw::test::WriteFile;
using win16_kernel_test::KernelTest;

// Opens, reads, writes and deletes real files through OpenFile and the handle calls. SetUp puts a
// ten-byte data.txt, a locked.txt without permission bits and an empty directory into the test
// folder, and In builds the full paths passed to the calls. The tests then compare the returned
// handle, the fields of the OFSTRUCT, errno after failures and the bytes left on disk. A handle is
// also checked as a plain file descriptor.
class Files : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        // Every digit equals its own offset, so the bytes read show the file position: reading at
        // 8 gives "89".
        WriteFile(Folder() / "data.txt", "0123456789");
        WriteFile(Folder() / "locked.txt", "secret", 0000);
        std::filesystem::create_directory(Folder() / "sub");
    }
    std::string In(const char* name) const { return (Folder() / name).string(); }
};

struct FailureCase {
    const char* name;  // inside the test folder
    UINT mode;
    WORD dosError;
    int error;  // errno afterwards
};

// A missing file and a missing directory both leave ENOENT, yet the DOS codes differ, 2 against 3,
// so errno alone cannot supply the code. A file used as a directory also counts as a bad path, 3,
// but with ENOTDIR.
const FailureCase kFailureCases[] = {
    {"missing.txt", OF_READ, 2, ENOENT},
    {"missing.txt", OF_EXIST, 2, ENOENT},
    {"missing.txt", OF_DELETE, 2, ENOENT},
    {"nodir/file.txt", OF_READ, 3, ENOENT},
    {"nodir/file.txt", OF_CREATE | OF_WRITE, 3, ENOENT},
    {"data.txt/inner", OF_READ, 3, ENOTDIR},
    {"sub", OF_READ, 5, EISDIR},
    {"data.txt", 0x3, 12, EINVAL},
};

TEST_F(Files, FailuresGiveTheDosErrorAndLeaveErrnoSet)
{
    for (const FailureCase& c : kFailureCases) {
        OFSTRUCT of;
        // The fill shows that the call wrote the checked fields itself; an untouched nErrCode or
        // cBytes would still hold 0x5A bytes.
        std::memset(&of, 0x5A, sizeof of);
        // Successful calls do not clear errno, so a value left by the previous row could otherwise
        // pass for this one.
        errno = 0;
        EXPECT_EQ(OpenFile(In(c.name).c_str(), &of, c.mode), HFILE_ERROR) << c.name << " mode " << c.mode;
        EXPECT_EQ(errno, c.error) << c.name << " mode " << c.mode;
        EXPECT_EQ(of.nErrCode, c.dosError) << c.name << " mode " << c.mode;
        EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
        EXPECT_STREQ(of.szPathName, In(c.name).c_str()) << "the full path is reported on failure too";
    }
}

TEST_F(Files, AccessDeniedForAnUnreadableFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without permission bits";
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile(In("locked.txt").c_str(), &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 5);
    EXPECT_EQ(errno, EACCES);
}

TEST_F(Files, ReadSeekAndClose)
{
    OFSTRUCT of{};
    const HFILE file = OpenFile(In("data.txt").c_str(), &of, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 0);
    EXPECT_STREQ(of.szPathName, In("data.txt").c_str());
    char buffer[16] = {};
    EXPECT_EQ(_lread(file, buffer, 4), 4);
    EXPECT_STREQ(buffer, "0123");
    // Origin 2 counts from the end: 10 - 2 = 8.
    EXPECT_EQ(_llseek(file, -2, 2), 8);
    // Two bytes remain, so the count is short but no error. The buffer still holds "23" from the
    // first read behind them, hence the explicit length in the next check.
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0) << "end of file";
    EXPECT_EQ(_llseek(file, 3, 0), 3);
    // Origin 1 counts from the current position: 3 + 2 = 5.
    EXPECT_EQ(_llseek(file, 2, 1), 5);
    EXPECT_EQ(_lwrite(file, "x", 1), HFILE_ERROR) << "opened for reading only";
    EXPECT_EQ(_llseek(file, 0, 7), HFILE_ERROR);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(_lclose(file), HFILE_ERROR) << "already closed";
    EXPECT_EQ(_lread(file, buffer, 1), HFILE_ERROR);
}

TEST_F(Files, CreateTruncatesAndWritesEverythingBeyond16Bits)
{
    ::umask(022);
    const std::string path = In("out.bin");
    WriteFile(path, "old contents that must go");
    OFSTRUCT of{};
    const HFILE file = OpenFile(path.c_str(), &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    // 70000 does not fit in 16 bits; a count cut to a WORD would come out as 4464.
    const std::string big(70000, 'k');
    EXPECT_EQ(_lwrite(file, big.data(), static_cast<LONG>(big.size())), 70000);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFile(path), big);

    const std::string fresh = In("fresh.bin");
    const HFILE created = OpenFile(fresh.c_str(), &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(created, HFILE_ERROR);
    EXPECT_EQ(_lclose(created), 0);
    struct stat status {};
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    // 0666 & ~022 = 0644. The umask set at the top makes this independent of the shell that runs
    // the tests.
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "0666 less the umask";
    EXPECT_EQ(status.st_size, 0);
}

TEST_F(Files, ReadWriteModeAndAZeroByteWriteCutsTheFile)
{
    const std::string path = In("data.txt");
    OFSTRUCT of{};
    const HFILE file = OpenFile(path.c_str(), &of, OF_READWRITE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_llseek(file, 4, 0), 4);
    EXPECT_EQ(_lwrite(file, "AB", 2), 2);
    // Writing no bytes ends the file at the current position, here 4 + 2 = 6, which drops "6789".
    EXPECT_EQ(_lwrite(file, "", 0), 0);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFile(path), "0123AB");
}

TEST_F(Files, ExistTestClosesAndDeleteRemoves)
{
    const std::string path = In("data.txt");
    OFSTRUCT of{};
    const HFILE tested = OpenFile(path.c_str(), &of, OF_EXIST);
    ASSERT_NE(tested, HFILE_ERROR);
    EXPECT_EQ(::fcntl(tested, F_GETFD), -1) << "the descriptor of OF_EXIST is closed again";
    // Deleting returns 1 for success, not a handle to close.
    EXPECT_EQ(OpenFile(path.c_str(), &of, OF_DELETE), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Files, FullPathIsAbsoluteNormalisedAndCutTo127)
{
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(Folder());
    OFSTRUCT of{};
    const HFILE file = OpenFile("./sub/../data.txt", &of, OF_READ);
    // The working directory belongs to the whole process, so it goes back before the ASSERT, which
    // could leave the test early.
    std::filesystem::current_path(saved);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);
    EXPECT_STREQ(of.szPathName, In("data.txt").c_str());

    std::memset(&of, '#', sizeof of);
    // Joining with an empty name leaves a trailing slash, so the 200 letters form a file name and
    // the path exceeds 127 characters whatever the folder. OF_PARSE succeeds although no such file
    // exists.
    const std::string deep = In("") + std::string(200, 'd') + ".txt";
    EXPECT_EQ(OpenFile(deep.c_str(), &of, OF_PARSE), 0);
    EXPECT_EQ(std::strlen(of.szPathName), 127u);
    EXPECT_EQ(std::string(of.szPathName), deep.substr(0, 127));
}

TEST_F(Files, EmptyOrNullNameIsFileNotFound)
{
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile("", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);
    EXPECT_EQ(OpenFile(nullptr, &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);
}

}  // namespace
