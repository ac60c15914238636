// KEY_MANAGEMENT and its dialog: the first public key block of a message in
// an editable box, "&Add Key to Ring" for whatever key text the box holds,
// and "&Check for Key" for a user ID typed into it. PGP's answer is shown in
// the report dialog after every run: its standard output and, on this
// platform, its standard error too (pgp over GnuPG answers there), both
// appended to the one result file.
#include "job/argcheck.h"
#include "pgpkw/exports.h"
#include "exports/context.h"
#include "exports/streamwarn.h"
#include "exports/globals.h"
#include "files/fileerror.h"
#include "files/stream.h"
#include "files/tempfile.h"
#include "files/marker.h"
#include "text/text.h"
#include "text/textbuffer.h"
#include "job/preparedjob.h"
#include "pgpkw/keydialog.h"
#include "dos/devices.h"
#include "pgpcommands.h"
#include "job/report.h"
#include "files/scopedtemp.h"

#include <cstdio>
#include <fcntl.h>

namespace pgpkw {

namespace {

constexpr char kCheckReport[] = "Check Key Ring for Public Key";
constexpr char kAddReport[] = "Add Public Key to Key Ring";
constexpr char kKeyBlockTooLarge[] = "The public key block is larger than 1 MiB; it was not loaded!";
constexpr off_t kKeyBlockLimit = 1024 * 1024;

// Set by KEY_MANAGEMENT before the dialog is made; borrowed from the host.
const char* s_messagePath = nullptr;
// The buttons' enabled states, so that EnableWindow is called only on change.
BOOL s_addEnabled = FALSE;
BOOL s_checkEnabled = FALSE;

void SetButtonState(HWND dialog, int id, BOOL& state, BOOL wanted)
{
    if (state == wanted)
        return;
    state = wanted;
    EnableWindow(GetDlgItem(dialog, id), wanted);
}

// Everything from the first BEGIN marker line through the END marker line
// behind it goes into the box; a block without END line runs to the end of
// the file. False when there is no block to show.
bool LoadKeyBlock(HWND dialog)
{
    const char* path = s_messagePath != nullptr ? s_messagePath : "";
    StreamFile message;
    OpenStream(message, path, "rb", 4096, g_state.hostWindow);
    if (StreamFailed(message))
        return false;

    // A position that cannot be told or set fails as a read does (shown).
    if (SkipToMarker(message, g_state.settings.beginPgpKey, 0, g_state.hostWindow) == MarkerSearch::Failed)
        return false;
    off_t begin = PositionOrWarn(message);
    if (begin < 0 || SkipToMarker(message, g_state.settings.endPgpKey, 1, g_state.hostWindow) == MarkerSearch::Failed)
        return false;
    off_t end = PositionOrWarn(message);
    if (end <= begin)
        return false;

    // A key with many signatures passes 32 KB easily: a block loads whole up
    // to kKeyBlockLimit. A larger one is no key a mail carries, and loading
    // it would cost three times its size. PrepareEditText needs room for a
    // CR in front of every byte.
    if (end - begin > kKeyBlockLimit) {
        MessageBox(g_state.hostWindow, kKeyBlockTooLarge, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    auto length = static_cast<std::size_t>(end - begin);
    TextBuffer text = MakeTextBuffer(2 * length + 1, nullptr);
    if (!text.data)
        return false;
    if (!SeekOrWarn(message, begin, SEEK_SET))
        return false;
    std::size_t read = std::fread(text.data, 1, length, message.stream);
    if (std::ferror(message.stream))
        WarnFileError(g_state.hostWindow, message.path);
    PrepareEditText(text.data, read);
    SetDlgItemText(dialog, kKeyText, text.data);
    // The caret at the start: the box opens on the block's first lines.
    PostMessage(GetDlgItem(dialog, kKeyText), EM_SETSEL, 0, 0);
    ReleaseTextBuffer(text);
    return true;
}

// The box's text; no data when no memory was to be had.
TextBuffer BoxText(HWND dialog)
{
    HWND edit = GetDlgItem(dialog, kKeyText);
    int size = GetWindowTextLength(edit) + 1;
    TextBuffer text = MakeTextBuffer(static_cast<std::size_t>(size), nullptr);
    if (text.data)
        GetWindowText(edit, text.data, size);
    return text;
}

void CheckForKey(HWND dialog)
{
    TextBuffer text = BoxText(dialog);
    // Without the user ID there is nothing to look for, and a user ID that
    // could be more than one argument goes nowhere: no run, no report.
    PreparedJob job(CurrentJobSite(), dialog);
    if (text.data && job.Prepare({}, {{"User ID", text.data, TextRule::Argument}})) {
        const char* result = job.Capture();
        TextBuffer userId = MakeTextBuffer(static_cast<std::size_t>(lstrlen(text.data)) + 3, text.data);
        if (userId.data) {
            QuoteIfSpaced(userId.data);
            job.Run({.options = pgp::kKeyCheck, .input = dos::kNullDevice, .output = result, .extra = userId.data});
            ReleaseTextBuffer(userId);
            job.Report(kCheckReport);
        }
    }
    SetFocus(GetDlgItem(dialog, kKeyText));
}

// The key file receives exactly the box's text, without a terminator. One
// that does not open is passed over: PGP then says what it found. One that
// is not written whole would hand PGP the front of the block, the keys
// without what stands behind them (a revocation, say): false after the file
// error then.
bool WriteKeyFile(HWND dialog, const char* keyPath)
{
    TextBuffer text = BoxText(dialog);
    if (!text.data)
        return true;
    bool whole = true;
    HFILE file = OpenTempHandle(keyPath, O_WRONLY | O_TRUNC);
    if (file != HFILE_ERROR) {
        LONG length = lstrlen(text.data);
        if (_lwrite(file, text.data, length) != length) {
            WarnFileError(g_state.hostWindow, keyPath);
            whole = false;
        }
        _lclose(file);
    }
    ReleaseTextBuffer(text);
    return whole;
}

void AddKeyToRing(HWND dialog)
{
    // The key file's path is PGP's argument.
    PreparedJob job(CurrentJobSite(), dialog);
    if (!job.Prepare({}, {}, TextRule::Argument)) {
        SetFocus(GetDlgItem(dialog, kKeyText));
        return;
    }
    // Made in this order so that the key file goes first, then the result.
    const char* result = job.Capture();
    ScopedTempFile key(g_state.tempDirectory, g_state.hostWindow);
    if (!WriteKeyFile(dialog, key.Path())) {
        SetFocus(GetDlgItem(dialog, kKeyText));
        return;
    }
    // Quoted when the temp folder's name holds a blank: cut there, PGP would
    // read the keys of whatever file stands at the first part of the path.
    char keyArgument[sizeof "\"\"" + 260] = {};
    lstrcpyn(keyArgument, key.Path(), 260);
    QuoteIfSpaced(keyArgument);
    job.Run({.options = pgp::kKeyAdd, .input = dos::kNullDevice, .output = result, .extra = keyArgument});
    job.Report(kAddReport);
    SetFocus(GetDlgItem(dialog, kKeyText));
}

// "&Check for Key" only for 1 to 90 characters on one line, wrapping included.
void UpdateButtons(HWND dialog, HWND edit)
{
    // The full length: on this platform a box can hold more than 32,767
    // characters, and no such text may count as empty or short.
    LRESULT length = SendMessage(edit, WM_GETTEXTLENGTH, 0, 0);
    BOOL add = length != 0 ? TRUE : FALSE;
    SetButtonState(dialog, kKeyAddButton, s_addEnabled, add);
    BOOL check = add;
    if (length > kUserIdLimit || SendDlgItemMessage(dialog, kKeyText, EM_GETLINECOUNT, 0, 0) > 1)
        check = FALSE;
    SetButtonState(dialog, kKeyCheckButton, s_checkEnabled, check);
}

BOOL OnInitDialog(HWND dialog)
{
    CentreWindow(dialog);
    s_addEnabled = FALSE;
    EnableWindow(GetDlgItem(dialog, kKeyAddButton), FALSE);
    s_checkEnabled = FALSE;
    EnableWindow(GetDlgItem(dialog, kKeyCheckButton), FALSE);
    if (LoadKeyBlock(dialog)) {
        s_addEnabled = TRUE;
        EnableWindow(GetDlgItem(dialog, kKeyAddButton), TRUE);
    }
    // The dialog manager is not asked to set the focus.
    return FALSE;
}

BOOL OnCommand(HWND dialog, WPARAM id, LPARAM lParam)
{
    switch (id) {
    case IDOK:
    case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    case kKeyCheckButton:
        CheckForKey(dialog);
        return TRUE;
    case kKeyAddButton:
        AddKeyToRing(dialog);
        return TRUE;
    case kKeyText:
        if (HIWORD(lParam) != EN_CHANGE)
            return FALSE;
        UpdateButtons(dialog, LOWORD(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

}  // namespace pgpkw

using namespace pgpkw;

std::int16_t KEY_MANAGEMENT(LPCSTR messagePath)
{
    s_messagePath = messagePath;
    DialogBox(g_state.instance, MAKEINTRESOURCE(kKeyDialog), g_state.hostWindow, DIALOGPROCKEY);
    return 0;
}

BOOL DIALOGPROCKEY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        return OnCommand(dialog, wParam, lParam);
    default:
        return FALSE;
    }
}
