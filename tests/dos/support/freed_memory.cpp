// The program's operator new and delete, over malloc and free, so that every
// block freed through delete can be looked at before it goes. Every form is
// replaced, so that no block is allocated by one heap and freed by another.
#include "freed_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace dostest {

namespace {

// Plain storage: the watch must not allocate while it looks.
char g_text[256];
std::size_t g_textLength = 0;
bool g_watching = false;
bool g_sawText = false;

void LookAt(void* block)
{
    if (!g_watching || !block)
        return;
    std::size_t size = ::malloc_usable_size(block);
    if (::memmem(block, size, g_text, g_textLength))
        g_sawText = true;
}

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Free(void* block)
{
    LookAt(block);
    std::free(block);
}

}  // namespace

FreedMemoryWatch::FreedMemoryWatch(std::string text)
{
    g_textLength = std::min(text.size(), sizeof g_text);
    std::memcpy(g_text, text.data(), g_textLength);
    g_sawText = false;
    g_watching = true;
}

FreedMemoryWatch::~FreedMemoryWatch()
{
    g_watching = false;
}

bool FreedMemoryWatch::SawText() const
{
    return g_sawText;
}

}  // namespace dostest

void* operator new(std::size_t size)
{
    return dostest::Allocate(size);
}
void* operator new[](std::size_t size)
{
    return dostest::Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept
{
    dostest::Free(block);
}
void operator delete[](void* block) noexcept
{
    dostest::Free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    dostest::Free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    dostest::Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    dostest::Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    dostest::Free(block);
}
