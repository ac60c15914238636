/*
 * Splits a control's text into its plain label and its marked letter, and uses that letter to find
 * and click the matching button of a dialog.
 */
#include "ui/plugin/mnemonics.h"

#include <cctype>

namespace win16::detail {

std::string ButtonLabel(const std::string& text, char* mnemonic)
{
    std::string label;
    if (mnemonic != nullptr)
        *mnemonic = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '&' at the very end has nothing to mark and stays in the label.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // The first marked letter wins: "&A&B" gives "AB" and 'A'.
            if (text[i] != '&' && mnemonic != nullptr && *mnemonic == 0)
                *mnemonic = text[i];
        }
        label += text[i];
    }
    return label;
}

bool ClickMnemonic(const view::DialogView& dialog, int letter)
{
    for (const view::ControlView& control : dialog.controls) {
        char mnemonic = 0;
        ButtonLabel(control.text, &mnemonic);
        if (control.className != "button" || mnemonic == 0 || !control.enabled ||
            std::tolower(static_cast<unsigned char>(mnemonic)) != std::tolower(letter))
            continue;
        SetFocus(control.window);
        PostMessage(dialog.dialog, WM_COMMAND, static_cast<WPARAM>(control.id), MAKELONG(control.window, BN_CLICKED));
        return true;
    }
    return false;
}

}  // namespace win16::detail
