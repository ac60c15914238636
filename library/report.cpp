// The report dialog (template 103): one message line over the whole text of a
// file, PGP's messages or its answer to a key command. Also the centring that
// both of the library's dialogs use.
#include "report.h"

#include "pgpkw/exports.h"
#include "globals.h"
#include "helpers.h"

#include <cstdint>

namespace pgpkw {

namespace {

// Borrowed from ShowReport's caller for the length of the modal loop; read
// once at WM_INITDIALOG.
const char* s_reportMessage = nullptr;
const char* s_reportPath = nullptr;

// An open KERNEL file handle, closed with the scope.
class KernelFile {
public:
    explicit KernelFile(HFILE file) : m_file(file) {}
    KernelFile(const KernelFile&) = delete;
    KernelFile& operator=(const KernelFile&) = delete;
    ~KernelFile()
    {
        if (m_file != HFILE_ERROR)
            _lclose(m_file);
    }
    HFILE Get() const { return m_file; }

private:
    HFILE m_file;
};

// The file's length, the position left where it was; 0 when the file cannot
// be sized.
LONG FileLength(HFILE file)
{
    LONG here = _llseek(file, 0, 1);
    LONG end = _llseek(file, 0, 2);
    if (here >= 0)
        _llseek(file, here, 0);
    return end > 0 ? end : 0;
}

}  // namespace

void CentreWindow(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    // Signed 16-bit arithmetic as the original had it: a window larger than the
    // screen lands at a negative coordinate.
    auto width = static_cast<std::int16_t>(rect.right - rect.left);
    auto height = static_cast<std::int16_t>(rect.bottom - rect.top);
    auto x = static_cast<std::int16_t>(static_cast<std::int16_t>(GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    auto y = static_cast<std::int16_t>(static_cast<std::int16_t>(GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

int LoadFileIntoEdit(HWND edit, const char* path)
{
    OFSTRUCT openInfo{};
    openInfo.cBytes = sizeof(OFSTRUCT);
    KernelFile file(OpenFile(path, &openInfo, OF_READ));
    if (file.Get() == HFILE_ERROR)
        return 1;

    // The whole file, whatever its length; PrepareEditText needs room for a CR
    // in front of every byte.
    auto length = static_cast<std::size_t>(FileLength(file.Get()));
    TextBuffer text = MakeTextBuffer(2 * length + 1, nullptr);
    if (!text.data)
        return 1;

    LONG got = _lread(file.Get(), text.data, static_cast<LONG>(length));
    // A failed read is no byte count: the box stays empty.
    auto read = got == HFILE_ERROR ? std::size_t{0} : static_cast<std::size_t>(got);
    PrepareEditText(text.data, read);
    SetWindowText(edit, text.data);
    // Posted, so that it acts once the dialog runs: all selected, the caret at
    // the end and scrolled into view.
    PostMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    ReleaseTextBuffer(text);
    return 0;
}

void ShowReport(const char* message, const char* path, HWND owner)
{
    s_reportMessage = message;
    s_reportPath = path;
    // Nothing is done with the result, -1 for a dialog that could not be made
    // included.
    DialogBox(g_state.instance, MAKEINTRESOURCE(kReportDialog), owner, DIALOGPROCERR);
}

}  // namespace pgpkw

using namespace pgpkw;

BOOL DIALOGPROCERR(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        CentreWindow(dialog);
        // No font: the message line falls back to the system font.
        SendDlgItemMessage(dialog, kReportMessage, WM_SETFONT, 0, 0);
        SetDlgItemText(dialog, kReportMessage, s_reportMessage);
        LoadFileIntoEdit(GetDlgItem(dialog, kReportText), s_reportPath);
        MessageBeep(MB_ICONEXCLAMATION);
        return FALSE;
    case WM_COMMAND:
        if (wParam >= IDOK && wParam <= IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
