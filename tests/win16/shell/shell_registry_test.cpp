// RegQueryValue over the text registration database REG.DAT.
#include "win16/support/kernel_fixture.h"

#include <cstring>
#include <string>

namespace {

using pgpkw::test::WriteFile;
using win16_kernel_test::KernelTest;

// Fills the buffers before a query. It occurs in no expected value, so a byte that still holds it
// was not written.
constexpr char kSentinel = '#';

// Mixes what the parser has to accept: both line ends, comments with # and ;, keys with and
// without the root in either case, blanks around the value, and an empty value. The .PGP command
// stands twice, and the first line wins.
constexpr char kDatabase[] = "REGEDIT\r\n"
                             "# the PGP association\r\n"
                             "HKEY_CLASSES_ROOT\\.PGP\\shell\\open\\command = /usr/bin/pgp %1\r\n"
                             "  ; .txt = commented out\r\n"
                             "hkey_classes_root\\.asc=pgpfile\r\n"
                             ".sig\\shell\\open\\command=   /opt/pgp/pgp -v %1   \n"
                             "\n"
                             "HKEY_CLASSES_ROOT\\.PGP\\shell\\open\\command = /second/line/loses\n"
                             "HKEY_CLASSES_ROOT\\.empty =\n";

class Registry : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        // Written after the base SetUp, which creates the Windows directory.
        WriteFile(WindowsDir() / "REG.DAT", kDatabase);
    }
};

struct QueryCase {
    const char* subKey;
    LONG result;
    const char* value;  // when found
};

// A key without a line of its own is found with an empty value if longer keys continue it after a
// backslash. ".PG" is only the beginning of a name and stays unknown.
const QueryCase kQueryCases[] = {
    {".PGP\\shell\\open\\command", ERROR_SUCCESS, "/usr/bin/pgp %1"},
    {".pgp\\SHELL\\Open\\Command", ERROR_SUCCESS, "/usr/bin/pgp %1"},
    {"HKEY_CLASSES_ROOT\\.PGP\\shell\\open\\command", ERROR_SUCCESS, "/usr/bin/pgp %1"},
    {".asc", ERROR_SUCCESS, "pgpfile"},
    {".sig\\shell\\open\\command", ERROR_SUCCESS, "/opt/pgp/pgp -v %1"},
    {".PGP\\shell", ERROR_SUCCESS, ""},  // exists through its subkeys
    {".empty", ERROR_SUCCESS, ""},
    {".txt", ERROR_BADKEY, nullptr},
    {".PGP\\shell\\print", ERROR_BADKEY, nullptr},
    {".PG", ERROR_BADKEY, nullptr},
};

TEST_F(Registry, QueriesIgnoreCaseAndBlanks)
{
    for (const QueryCase& c : kQueryCases) {
        char value[64];
        std::memset(value, kSentinel, sizeof value);
        // Goes in as the buffer's capacity and comes back as the length with the terminator, 8 for
        // "pgpfile", so it is set anew for each query.
        LONG size = sizeof value;
        EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, c.subKey, value, &size), c.result) << c.subKey;
        if (c.value == nullptr)
            continue;
        EXPECT_STREQ(value, c.value) << c.subKey;
        EXPECT_EQ(size, static_cast<LONG>(std::strlen(c.value) + 1)) << c.subKey << ": size with the terminator";
    }
}

struct CutCase {
    LONG size;
    const char* expected;
};

// "/usr/bin/pgp %1" has 15 characters.
const CutCase kCutCases[] = {
    {64, "/usr/bin/pgp %1"},  // large
    {16, "/usr/bin/pgp %1"},  // exactly fitting
    {15, "/usr/bin/pgp %"},   // one too small
    {1, ""},
};

TEST_F(Registry, ValueIsCutToTheBuffer)
{
    for (const CutCase& c : kCutCases) {
        // Larger than the largest size tried, 64, so the byte just behind the stated capacity can
        // be examined.
        char value[80];
        std::memset(value, kSentinel, sizeof value);
        LONG size = c.size;
        EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".PGP\\shell\\open\\command", value, &size), ERROR_SUCCESS);
        EXPECT_STREQ(value, c.expected) << "size " << c.size;
        EXPECT_EQ(value[c.size], kSentinel) << "size " << c.size << ": wrote past the buffer";
        // The size returned is that of the cut value, not of the full one, and the cut is still
        // reported as success.
        EXPECT_EQ(size, static_cast<LONG>(std::strlen(c.expected) + 1));
    }
}

TEST_F(Registry, OtherRootsNoBufferAndAMissingDatabase)
{
    char value[16];
    LONG size = sizeof value;
    EXPECT_EQ(RegQueryValue(2, ".asc", value, &size), ERROR_BADKEY);
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".asc", nullptr, &size), ERROR_BADKEY);
    size = 0;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".asc", value, &size), ERROR_BADKEY);
    std::filesystem::remove(WindowsDir() / "REG.DAT");
    // Restored because a size of 0 is an error by itself; now only the missing file can cause the
    // result.
    size = sizeof value;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".asc", value, &size), ERROR_BADDB);
}

}  // namespace
