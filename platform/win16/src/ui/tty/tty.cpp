// The tty backend: an interactive terminal UI for people, with curses.
//
// Dialogs are drawn from the window view on the 4 x 8 dialog-unit grid, one
// character cell per grid cell, every open dialog at its place on the
// system's screen, which is centred on the terminal. The user's keys go back
// as posted keys (see tty_keys.h). A message box is drawn over the dialogs
// and waits for its key itself. While a job runs (the hourglass), a busy sign
// stands on the last line, or, with nothing else on show, on the terminal's
// current line.
//
// The terminal is taken only while something is on show, and given back as
// it was as soon as nothing is, so that the host's own output and prompts
// stay on the terminal as usual.
//
// When a dialog comes up and none of its controls has the focus, the first
// tab stop gets it without further ado, as the window system's activation of
// the dialog gives it, so that the user's keys reach the dialog.
#include "ui/backend.h"
#include "ui/plugin/plugin_layer.h"
#include "ui/tty/tty_draw.h"
#include "ui/tty/tty_keys.h"
#include "ui/tty/tty_screen.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <cerrno>
#include <cstdio>
#include <poll.h>

namespace win16::detail {

namespace {

// Ctrl-C reaches the host as SIGINT (curses leaves the terminal's signal keys
// on), and kwhost ends the run on it.
constexpr char kBusyText[] = "Please wait: PGP is running ...  (Ctrl-C stops it)";
constexpr int kEscapeKey = 27;

// The keys that press a message box's one button: Enter, Space, Escape and
// the O of OK.
bool AnswersMessageBox(int key)
{
    return key == '\r' || key == '\n' || key == KEY_ENTER || key == ' ' || key == kEscapeKey || key == 'o' ||
           key == 'O';
}

class TtyBackend final : public UiBackend {
public:
    int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style) override
    {
        if (!TakeScreen())
            return m_headless->ShowMessageBox(owner, text, caption, style);
        for (;;) {
            tty::Layout layout = CurrentLayout();
            DrawAll(layout);
            tty::Cell caret = tty::DrawMessageBox(caption, text, style, layout);
            ShowCaret(caret);
            // Without a terminal the box is answered as the headless one is.
            if (AnswersMessageBox(m_screen.ReadKey(true)) || m_screen.HungUp())
                break;
        }
        Settle();
        return IDOK;
    }

    void Beep(UINT /*type*/) override { m_screen.Bell(); }

    void DialogShown(HWND dialog) override
    {
        view::FocusFirstTabStop(dialog);
        if (!TakeScreen()) {
            m_headless->DialogShown(dialog);
            return;
        }
        Redraw();
    }

    void DialogIdle(HWND dialog) override
    {
        // Nobody can answer a dialog on a terminal that has hung up: it ends
        // as the headless one does, instead of waiting for ever.
        if (!m_screen.Active() || m_screen.HungUp()) {
            m_headless->DialogIdle(dialog);
            return;
        }
        Redraw();
    }

    // A dialog that has ended gives the terminal back at once, if it was the
    // last one on show.
    void Changed() override
    {
        if (m_screen.Active() && !SomethingOnShow())
            m_screen.Leave();
    }

    void Busy(bool busy) override
    {
        if (busy == m_busy)
            return;
        m_busy = busy;
        if (m_screen.Active()) {
            Redraw();
            return;
        }
        if (busy)
            m_screen.ShowPlainLine(kBusyText);
        else
            m_screen.ClearPlainLine();
    }

    void PrepareInputWait(std::vector<pollfd>& descriptors, int& /*timeoutMs*/) override
    {
        if (int input = m_screen.InputDescriptor(); input >= 0)
            descriptors.push_back({input, POLLIN, 0});
    }

    void TakeInput(const pollfd* descriptors, std::size_t count) override
    {
        if (count > 0 && (descriptors[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0)
            ReadInput();
    }

    bool Usable() const { return m_screen.Usable(); }

private:
    void ReadInput()
    {
        for (int key = m_screen.ReadKey(false); key != tty::kNoKey; key = m_screen.ReadKey(false)) {
            if (key == KEY_RESIZE) {
                Redraw();
                continue;
            }
            std::vector<view::DialogView> dialogs = view::OpenDialogs();
            if (dialogs.empty())
                return;
            if (!tty::DeliverKey(m_screen, key, dialogs.back()))
                m_screen.Bell();
        }
    }

    // Curses may still refuse the terminal (an unknown TERM, say): what is
    // to be shown then goes the headless way.
    bool TakeScreen()
    {
        m_screen.Enter();
        if (m_screen.Active())
            return true;
        if (!m_refusalTold) {
            std::fprintf(stderr, "%s: the terminal UI cannot use this terminal; using the headless UI\n",
                         program_invocation_short_name);
            m_refusalTold = true;
        }
        return false;
    }

    static bool SomethingOnShow() { return view::AnyDialogRunning(); }

    tty::Layout CurrentLayout() const
    {
        return tty::Layout(m_screen.Rows(), m_screen.Columns(), view::ScreenWidthDlu(), view::ScreenHeightDlu());
    }

    std::optional<tty::Cell> DrawAll(const tty::Layout& layout)
    {
        if (!m_looksSet) {
            tty::SetUpLooks();
            m_looksSet = true;
        }
        std::vector<view::DialogView> dialogs = view::OpenDialogs();
        std::erase_if(dialogs, [](const view::DialogView& dialog) { return !dialog.running; });
        std::optional<tty::Cell> caret = tty::DrawDialogs(dialogs, layout);
        if (m_busy)
            tty::DrawBusySign(kBusyText, layout);
        return caret;
    }

    void ShowCaret(std::optional<tty::Cell> caret)
    {
        if (caret) {
            move(caret->row, caret->column);
            curs_set(1);
        } else {
            curs_set(0);
        }
        refresh();
    }

    void Redraw()
    {
        if (!m_screen.Active())
            return;
        ShowCaret(DrawAll(CurrentLayout()));
    }

    // After a box: back to the dialogs, or the terminal given back.
    void Settle()
    {
        if (SomethingOnShow())
            Redraw();
        else
            m_screen.Leave();
        if (m_busy && !m_screen.Active())
            m_screen.ShowPlainLine(kBusyText);
    }

    tty::Screen m_screen;
    std::unique_ptr<UiBackend> m_headless = MakeHeadlessBackend();
    bool m_refusalTold = false;
    bool m_busy = false;
    bool m_looksSet = false;
};

}  // namespace

// Without a terminal on standard input and standard error there is nobody
// to draw for: the headless backend serves, and says so.
std::unique_ptr<UiBackend> MakeTerminalBackend()
{
    auto tty = std::make_unique<TtyBackend>();
    if (tty->Usable())
        return tty;
    std::fprintf(stderr,
                 "%s: the terminal UI needs a terminal on standard input and standard error; using the headless UI\n",
                 program_invocation_short_name);
    return nullptr;
}

}  // namespace win16::detail

extern "C" __attribute__((visibility("default"))) win16::detail::UiBackend*
Win16MakeTtyBackend(int version, const win16::detail::UiLayerCalls* layer, char* /*failure*/)
{
    if (!win16::detail::AcceptLayer(version, layer)) {
        std::fprintf(stderr, "%s: the terminal UI belongs to another build of the layer; using the headless UI\n",
                     program_invocation_short_name);
        return nullptr;
    }
    return win16::detail::MakeTerminalBackend().release();
}
