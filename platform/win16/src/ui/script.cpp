// The script backend, for tests: message boxes take their answers from
// QueueBoxAnswer (IDOK when none is queued) and nothing is written. Dialogs
// are driven by the handlers queued with QueueDialogHandler; a dialog that
// is still running when there is nothing left to do (no handler came, or
// its handler left it open) is ended as the Escape key ends it, and one that
// no handler acted on stays recorded as unhandled in ShownDialogs.
#include "ui/backend.h"
#include "ui/ui_state.h"
#include "ui/view.h"

namespace win16::detail {

namespace {

class ScriptBackend final : public UiBackend {
public:
    int ShowMessageBox(HWND /*owner*/, const char* /*text*/, const char* /*caption*/, UINT /*style*/) override
    {
        return TakeBoxAnswer().value_or(IDOK);
    }

    void Beep(UINT /*type*/) override {}

    void DialogIdle(HWND dialog) override { view::EndIdleDialog(dialog); }
};

}  // namespace

std::unique_ptr<UiBackend> MakeScriptBackend()
{
    return std::make_unique<ScriptBackend>();
}

}  // namespace win16::detail
