// SecretBuffer: the bytes are zero once the buffer is gone or wiped.
#include "posix/secret.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

constexpr std::size_t kSize = 64;
constexpr char kSecret[] = "pass phrase";

bool AllZero(const char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != '\0')
            return false;
    return true;
}

TEST(SecretBuffer, StartsEmptyAndIsWipedWhenItGoes)
{
    // The object is built in the test's own array, so that its bytes can still be looked at after
    // the destructor has run.
    alignas(pgpkw::posix::SecretBuffer<kSize>) char storage[sizeof(pgpkw::posix::SecretBuffer<kSize>)];
    // Filled with a nonzero byte first, so that the zeros found next must come from the
    // constructor.
    std::memset(storage, '#', sizeof storage);
    auto* buffer = new (storage) pgpkw::posix::SecretBuffer<kSize>;
    EXPECT_TRUE(AllZero(buffer->Text(), kSize));
    std::memcpy(buffer->Text(), kSecret, sizeof kSecret);
    ASSERT_EQ(std::strcmp(buffer->Text(), kSecret), 0);
    char* bytes = buffer->Text();
    buffer->~SecretBuffer();
    EXPECT_TRUE(AllZero(bytes, kSize));
}

TEST(SecretBuffer, WipeLeavesZeroBytes)
{
    pgpkw::posix::SecretBuffer<kSize> buffer;
    // Fills the whole buffer, so that a wipe that stopped short would show.
    std::memset(buffer.Text(), 'p', kSize);
    buffer.Wipe();
    EXPECT_TRUE(AllZero(buffer.Text(), kSize));
}

}  // namespace
