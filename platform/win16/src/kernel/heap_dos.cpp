// GlobalDosAlloc and GlobalDosFree: memory below one megabyte, which on
// Windows 3.1 is the scarce conventional memory shared with DOS.
//
// Here it is a bounded pool of 64 KiB handed out in 16-byte paragraphs, first
// fit, so that a request that does not fit beside what is allocated fails as
// it would on a crowded system. Callers get a selector and a real-mode
// segment, as on Windows; nothing in this system addresses the memory itself,
// so the pool keeps the bookkeeping only.
#include "kernel/kernel.h"
#include "test_hooks.h"

#include <algorithm>
#include <map>
#include <vector>

namespace win16::detail {
namespace {

constexpr DWORD kParagraph = 16;
constexpr DWORD kPoolParagraphs = 0x10000 / kParagraph;  // 64 KiB
// Real-mode segment of the pool's first paragraph, just above where DOS and
// its drivers would sit.
constexpr WORD kPoolSegment = 0x1000;
constexpr WORD kFirstSelector = 0x0107;
constexpr WORD kSelectorStep = 8;  // selectors stay odd, so never 0

struct Block {
    DWORD start;  // first paragraph in the pool
    DWORD paragraphs;
};

std::map<WORD, Block> g_blocks;  // by selector
WORD g_nextSelector = kFirstSelector;
bool g_failAll = false;

// The first paragraph of a free gap of `paragraphs` paragraphs, or the pool's
// size when none is wide enough.
DWORD FindGap(DWORD paragraphs)
{
    std::vector<Block> used;
    used.reserve(g_blocks.size());
    for (const auto& [selector, block] : g_blocks)
        used.push_back(block);
    std::sort(used.begin(), used.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
    DWORD gapStart = 0;
    for (const Block& block : used) {
        if (block.start - gapStart >= paragraphs)
            return gapStart;
        gapStart = block.start + block.paragraphs;
    }
    return kPoolParagraphs - gapStart >= paragraphs ? gapStart : kPoolParagraphs;
}

WORD NewSelector()
{
    while (g_blocks.contains(g_nextSelector))
        g_nextSelector = static_cast<WORD>(g_nextSelector + kSelectorStep);
    const WORD selector = g_nextSelector;
    g_nextSelector = static_cast<WORD>(g_nextSelector + kSelectorStep);
    return selector;
}

}  // namespace

void FailDosPool(bool fail)
{
    g_failAll = fail;
}

void ResetDosPool()
{
    g_blocks.clear();
    g_nextSelector = kFirstSelector;
    g_failAll = false;
}

}  // namespace win16::detail

using namespace win16::detail;

// GlobalDosAlloc: `size` bytes (rounded up to paragraphs) from the pool. The
// result's high word is the real-mode segment, its low word the selector;
// 0 when the request is empty or does not fit.
WIN16_API DWORD GlobalDosAlloc(DWORD size)
{
    if (g_failAll || size == 0 || size > kPoolParagraphs * kParagraph)
        return 0;
    const DWORD paragraphs = (size + kParagraph - 1) / kParagraph;
    const DWORD start = FindGap(paragraphs);
    if (start == kPoolParagraphs)
        return 0;
    const WORD selector = NewSelector();
    g_blocks.emplace(selector, Block{start, paragraphs});
    const WORD segment = static_cast<WORD>(kPoolSegment + start);
    return static_cast<DWORD>(selector) | (static_cast<DWORD>(segment) << 16);
}

// GlobalDosFree: returns the block to the pool. 0 on success; the selector
// itself when it names no block (as Windows reports a failure).
WIN16_API WORD GlobalDosFree(WORD selector)
{
    return g_blocks.erase(selector) == 1 ? 0 : selector;
}
