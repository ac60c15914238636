// Texts as GTK shows them: never as markup, with the escapes of
// shown_text.h, and '&' marks as GTK's mnemonic underscores.
#pragma once

#include <string>
#include <string_view>

namespace win16::detail::gui {

// The style class of every window of the backend, for its font, and that
// of the windows laid out from a template, whose controls keep their size.
inline constexpr char kDialogStyleClass[] = "win16-dialog";
inline constexpr char kTemplateStyleClass[] = "win16-template";

// A control's label as shown: "&Add Key to Ring" is "Add Key to Ring" with
// its first letter marked (start and end byte of the marked character; -1
// when none is); "&&" is one '&'.
struct MarkedLabel {
    std::string text;
    int markStart = -1;
    int markEnd = -1;
};
MarkedLabel MarkLabel(std::string_view text);

// The character offset in ShownText(text, LineBreaks::Kept) of the byte
// offset `byte` of `text`.
int ShownOffset(std::string_view text, std::size_t byte);

}  // namespace win16::detail::gui
