// Watching what the program frees: whether memory handed back to the heap
// while a watch lasts still held a given text. Secrets are wiped before their
// memory goes; a copy that is freed unwiped is caught here.
#pragma once

#include <string>

namespace dostest {

class FreedMemoryWatch {
public:
    explicit FreedMemoryWatch(std::string text);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // Whether a block freed since the watch began held the text.
    bool SawText() const;
};

}  // namespace dostest
