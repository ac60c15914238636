// Pointers in lParam. On Windows 3.1 a far pointer fits the 32-bit LPARAM; a
// pointer of this platform does not. A message that carries a text
// (WM_SETTEXT, WM_GETTEXT, EM_REPLACESEL) therefore carries a token that
// stands for the pointer, and for the size of the buffer it points to, while
// the layer's call that sends it runs. The calls that send such messages
// (SetWindowText, GetWindowText, ...) issue the token; a window procedure
// hands it on to DefWindowProc or a control, which resolve it. The size
// travels with the token because WM_GETTEXT's 16-bit wParam cannot hold the
// size of a buffer for a text of any length.
#pragma once

#include "win16/windows.h"

#include <cstddef>
#include <optional>

namespace win16::detail {

struct PointerTarget {
    void* pointer;
    std::size_t size;  // bytes the buffer holds; for a text to read, its length
};

// Issues the token for the life of the object; tokens nest with the sends.
class PointerParam {
public:
    PointerParam(const void* pointer, std::size_t size);
    PointerParam(const PointerParam&) = delete;
    PointerParam& operator=(const PointerParam&) = delete;
    ~PointerParam();
    LPARAM Value() const { return m_token; }

private:
    LPARAM m_token;
};

// The pointer a token stands for; none for 0 or a value that is no live token.
std::optional<PointerTarget> ResolvePointerParam(LPARAM token);

}  // namespace win16::detail
