// TextBuffer: a heap block that holds a text, from the layer's heap so that a
// failed allocation can be had on demand. Sizes are not cut to 16 bits here.
#include "text/textbuffer.h"

#include "win16/windows.h"

#include <cstring>
#include <utility>

namespace pgpkw {

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0))
{
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept
{
    if (this != &other) {
        ReleaseTextBuffer(*this);
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

TextBuffer::~TextBuffer()
{
    ReleaseTextBuffer(*this);
}

TextBuffer MakeTextBuffer(std::size_t minimumSize, const char* initialText)
{
    std::size_t textLength = initialText != nullptr ? std::strlen(initialText) + 1 : 0;
    std::size_t size = textLength > minimumSize ? textLength : minimumSize;
    TextBuffer buffer;
    buffer.data = static_cast<char*>(_fmalloc(size));
    if (buffer.data == nullptr)
        return buffer;
    buffer.size = size;
    if (initialText != nullptr)
        std::memcpy(buffer.data, initialText, textLength);
    return buffer;
}

void ReleaseTextBuffer(TextBuffer& buffer)
{
    if (buffer.data != nullptr)
        _ffree(buffer.data);
    buffer.data = nullptr;
    buffer.size = 0;
}

}  // namespace pgpkw
