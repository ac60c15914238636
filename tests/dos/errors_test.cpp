// The run-time's error texts.
#include "dos/errors.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Checks ErrorText's fixed wording for a set of errno values, which can differ from the C
// library's own: for ENOMEM glibc's strerror says "Cannot allocate memory", not "Not enough
// memory".
TEST(ErrorTextTest, TextsAreTheDosRunTimesWords)
{
    struct Case {
        int errorNumber;
        const char* text;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {EMFILE, "Too many open files"},
        {ENOMEM, "Not enough memory"},
        {E2BIG, "Arg list too long"},
        {ENOEXEC, "Exec format error"},
        {EISDIR, "Is a directory"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(pgpkw::dos::ErrorText(c.errorNumber), c.text) << "error " << c.errorNumber;
}

}  // namespace
