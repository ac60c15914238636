// The headless backend: nobody sits at a screen. Boxes and dialogs are
// written to standard error and answered at once, so that a host runs from
// a script or a pipe.
//
// The output form:
//   A message box is one line (or more, when the text has line breaks):
//       <caption>: <text>
//     Line breaks in the text (CR LF or LF) are written as a line feed;
//     breaks at the very end of the text are dropped, so every box ends with
//     exactly one line feed. The box is answered IDOK.
//   A dialog, when it has handled its initial messages, is its caption on a
//   line of its own, then the text of each static and edit control in tab
//   order, every line of it indented by two blanks:
//       (KW) PGP Interface
//         Encryption failed!  (Empty file will be sent.)
//         <the first line of PGP's messages>
//         <the next line ...>
//     Empty texts write nothing; buttons are not written. The lines are the
//     text's own (CR LF or LF), not the edit control's wrapped lines. The
//     dialog is then ended as the Escape key ends it.
//   A beep writes nothing.
#include "ui/backend.h"
#include "ui/view.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16::detail {

namespace {

// The text's lines, split at CR LF or LF, without the breaks at its end.
std::vector<std::string_view> TextLines(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(text.back() == '\n' && text.size() >= 2 && text[text.size() - 2] == '\r' ? 2 : 1);
    std::vector<std::string_view> lines;
    if (text.empty())
        return lines;
    for (;;) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r' && end != std::string_view::npos)
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

void WriteToStandardError(const std::string& output)
{
    std::fwrite(output.data(), 1, output.size(), stderr);
    std::fflush(stderr);
}

class HeadlessBackend final : public UiBackend {
public:
    int ShowMessageBox(HWND /*owner*/, const char* text, const char* caption, UINT /*style*/) override
    {
        std::string output = std::string(caption) + ": ";
        std::vector<std::string_view> lines = TextLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i)
            output.append(i == 0 ? "" : "\n").append(lines[i]);
        WriteToStandardError(output + "\n");
        return IDOK;
    }

    void Beep(UINT /*type*/) override {}

    void DialogShown(HWND dialog) override
    {
        std::optional<view::DialogView> shown = view::ViewOfDialog(dialog);
        if (!shown)
            return;
        std::string output = shown->caption + "\n";
        for (const view::ControlView& control : shown->controls) {
            if (control.className != "static" && control.className != "edit")
                continue;
            for (std::string_view line : TextLines(control.text))
                output.append("  ").append(line).append("\n");
        }
        WriteToStandardError(output);
    }

    void DialogIdle(HWND dialog) override { view::EndIdleDialog(dialog); }
};

}  // namespace

std::unique_ptr<UiBackend> MakeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

}  // namespace win16::detail
