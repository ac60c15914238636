// The report dialog (template 103): one message line over the text of a
// file, PGP's messages or its answer to a key command, cut to its first
// 64 KiB so that a PGP that writes without end costs no memory. Also the centring that
// both of the library's dialogs use.
#include "job/report.h"

#include "pgpkw/exports.h"
#include "files/tempfile.h"
#include "text/text.h"
#include "text/textbuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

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

// The file's length; -1 when the file cannot be sized. OpenFile's handles
// are descriptors here, and fstat sizes a file past the 2 GB that a LONG
// position reaches.
off_t FileLength(HFILE file)
{
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return status.st_size;
}

// Behind a text that was cut, on a line of its own.
std::string LeftOutLine(off_t leftOut)
{
    return "\r\n... (" + std::to_string(leftOut) + " more bytes not shown)";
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

bool LoadFileIntoEdit(HWND edit, const char* path)
{
    KernelFile file(OpenTempHandle(path, O_RDONLY));
    if (file.Get() == HFILE_ERROR)
        return false;

    // The first kReportLimit bytes at most, however much PGP wrote, and a
    // line that says how much was left out; PrepareEditText needs room for a
    // CR in front of every byte, the line for itself.
    off_t fileLength = FileLength(file.Get());
    // A file that cannot be sized cannot be read as far as its end either.
    if (fileLength < 0)
        return false;
    auto length = static_cast<std::size_t>(std::min<off_t>(fileLength, kReportLimit));
    std::string leftOut = fileLength > kReportLimit ? LeftOutLine(fileLength - kReportLimit) : std::string();
    TextBuffer text = MakeTextBuffer(2 * length + leftOut.size() + 1, nullptr);
    if (!text.data)
        return false;

    LONG got = _lread(file.Get(), text.data, static_cast<LONG>(length));
    // A failed read is no byte count: the box stays empty.
    auto read = got == HFILE_ERROR ? std::size_t{0} : static_cast<std::size_t>(got);
    PrepareEditText(text.data, read);
    if (read != 0)
        std::strcat(text.data, leftOut.c_str());
    SetWindowText(edit, text.data);
    // Posted, so that it acts once the dialog runs: all selected, the caret at
    // the end and scrolled into view.
    PostMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    ReleaseTextBuffer(text);
    return true;
}

void ShowReport(const char* message, const char* path, HWND owner, HINSTANCE module)
{
    s_reportMessage = message;
    s_reportPath = path;
    // Nothing is done with the result, -1 for a dialog that could not be made
    // included.
    DialogBox(module, MAKEINTRESOURCE(kReportDialog), owner, DIALOGPROCERR);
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
