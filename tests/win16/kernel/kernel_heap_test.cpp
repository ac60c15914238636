// The far heap with its failure switch, and the bounded DOS memory pool.
#include "win16/support/kernel_fixture.h"

#include <vector>

namespace {

using win16_kernel_test::KernelTest;

// Allocates and frees from the far heap and the DOS memory pool, with and without forced failures.
// FailHeapAllocations sets the size from which heap requests fail, FailDosAllocations refuses pool
// requests, and Reset undoes both. GlobalDosAlloc returns two values in one DWORD: the low word is
// the selector that GlobalDosFree takes, the high word the segment.
class Heap : public KernelTest {};

TEST_F(Heap, FailsFromTheThresholdOnUntilReset)
{
    win16::test::FailHeapAllocations(16000);
    void* small = _fmalloc(15999);
    EXPECT_NE(small, nullptr);
    EXPECT_EQ(_fmalloc(16000), nullptr);
    EXPECT_EQ(_fmalloc(1 << 20), nullptr);
    _ffree(small);
    // Zero switches the limit off; it does not mean that requests fail from size 0 on.
    win16::test::FailHeapAllocations(0);
    void* large = _fmalloc(16000);
    EXPECT_NE(large, nullptr);
    _ffree(large);
    // A limit of 1 would refuse the 16000 bytes below, so their success shows that Reset cleared
    // it.
    win16::test::FailHeapAllocations(1);
    win16::test::Reset();
    void* afterReset = _fmalloc(16000);
    EXPECT_NE(afterReset, nullptr);
    _ffree(afterReset);
}

TEST_F(Heap, ZeroBytesStillGiveABlockOfItsOwn)
{
    void* a = _fmalloc(0);
    void* b = _fmalloc(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    _ffree(a);
    _ffree(b);
    _ffree(nullptr);
}

class DosPool : public KernelTest {};

// In paragraphs of 16 bytes this is 4096.
constexpr DWORD kPool = 64 * 1024;

TEST_F(DosPool, RequestsBeyondWhatIsLeftFailAndFreeingGivesItBack)
{
    const DWORD first = GlobalDosAlloc(kPool - 1024);
    ASSERT_NE(first, 0u);
    const DWORD second = GlobalDosAlloc(1024);
    ASSERT_NE(second, 0u) << "the last 1024 bytes fit exactly";
    EXPECT_EQ(GlobalDosAlloc(16), 0u) << "the pool is full";
    EXPECT_EQ(GlobalDosFree(LOWORD(second)), 0);
    EXPECT_EQ(GlobalDosAlloc(1025), 0u) << "1025 bytes need 65 paragraphs, 64 are free";
    const DWORD again = GlobalDosAlloc(1024);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(HIWORD(again), HIWORD(second)) << "the freed paragraphs are reused";
    EXPECT_EQ(GlobalDosFree(LOWORD(first)), 0);
    EXPECT_EQ(GlobalDosFree(LOWORD(again)), 0);
    EXPECT_NE(GlobalDosAlloc(kPool), 0u) << "everything is free again";
}

TEST_F(DosPool, SelectorsAndSegmentsAreDistinctAndFreeRejectsUnknownSelectors)
{
    const DWORD a = GlobalDosAlloc(100);
    const DWORD b = GlobalDosAlloc(100);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(LOWORD(a), LOWORD(b));
    // 100 / 16 is 6.25, rounded up to 7. The difference equals the size of the first block because
    // the second lies directly behind it.
    EXPECT_EQ(HIWORD(b) - HIWORD(a), 7) << "100 bytes take 7 paragraphs";
    EXPECT_EQ(GlobalDosFree(LOWORD(a)), 0);
    // Success is 0 and failure is the selector handed back, so the result must be compared with 0.
    EXPECT_EQ(GlobalDosFree(LOWORD(a)), LOWORD(a)) << "a second free fails";
    EXPECT_EQ(GlobalDosFree(0x1234), 0x1234);
}

TEST_F(DosPool, EmptyOrOversizedRequestsAndTheFailureSwitch)
{
    EXPECT_EQ(GlobalDosAlloc(0), 0u);
    EXPECT_EQ(GlobalDosAlloc(kPool + 1), 0u);
    win16::test::FailDosAllocations(true);
    EXPECT_EQ(GlobalDosAlloc(1024), 0u);
    win16::test::FailDosAllocations(false);
    const DWORD block = GlobalDosAlloc(1024);
    EXPECT_NE(block, 0u);
    EXPECT_EQ(GlobalDosFree(LOWORD(block)), 0);
}

TEST_F(DosPool, ResetEmptiesThePool)
{
    ASSERT_NE(GlobalDosAlloc(kPool), 0u);
    win16::test::FailDosAllocations(true);
    win16::test::Reset();
    // The first block was never freed, so the whole pool can be had again only because Reset
    // emptied it and turned the failure switch off.
    EXPECT_NE(GlobalDosAlloc(kPool), 0u);
}

}  // namespace
