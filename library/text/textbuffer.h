// Heap blocks that hold a text.
#pragma once

#include <cstddef>

namespace pgpkw {

// A heap block holding a text; size 0 and no data when it could not be had.
// Released by ReleaseTextBuffer, or at the end of its scope.
struct TextBuffer {
    char* data = nullptr;
    std::size_t size = 0;

    TextBuffer() = default;
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    ~TextBuffer();
};

// Size is the larger of `minimumSize` and the initial text's length plus one.
TextBuffer MakeTextBuffer(std::size_t minimumSize, const char* initialText);
void ReleaseTextBuffer(TextBuffer& buffer);

}  // namespace pgpkw
