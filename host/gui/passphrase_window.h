// The pass phrase window of kwhost's desktop UI, in a shared object of its
// own (libkwhostgui.so) that kwhost loads only for --ui gui, so that no
// other run loads GTK. This is the entry that kwhost looks up.
#pragma once

#include <cstddef>

namespace kwhost {

enum class PassphraseAnswer : int {
    Given = 0,      // `text` holds the pass phrase, NUL-terminated
    Cancelled = 1,  // Cancel, Escape or the window closed: nothing is run
    Failed = 2,     // no window could be shown
};

// Asks for the pass phrase in a modal window: a hidden entry, OK and Cancel,
// and `userId` (null when unknown) named as the key it is for. The text is
// typed into memory of the window's own, locked where the system allows and
// wiped when it is done with; on OK it is copied into `text` (`capacity`
// bytes, the NUL included) and wiped there. A longer one is refused.
using AskPassphraseEntry = PassphraseAnswer (*)(const char* userId, char* text, std::size_t capacity);
inline constexpr char kAskPassphraseEntry[] = "KwhostAskPassphrase";
inline constexpr char kPassphraseWindowModule[] = "libkwhostgui.so";

}  // namespace kwhost
