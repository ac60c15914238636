// The UI backend in use, and what the layer keeps of everything it has shown:
// message boxes, beeps, dialogs and cursors. Queued dialog handlers and box
// answers wait here for the dialogs and boxes that take them.
#include "ui/backend.h"
#include "ui/ui_state.h"

#include <cstdio>
#include <deque>

namespace win16::detail {

namespace {

// Holds one process-wide state: the backend in use, two first-in, first-out queues of prepared
// replies, and the records of what was shown. SelectUi replaces the backend, and Backend makes a
// headless one if none was selected. Queued handlers and answers are removed as they are taken,
// while records grow until ClearUiRecords empties them. Each clearing raises the generation, which
// lets a reference to a dialog record be recognised as stale.
struct UiState {
    UiKind kind = UiKind::Headless;
    std::unique_ptr<UiBackend> backend;
    std::deque<DialogHandler> handlers;
    std::deque<int> boxAnswers;
    std::vector<BoxRecord> boxes;
    std::vector<UINT> beeps;
    std::vector<DialogRecord> dialogs;
    std::vector<HCURSOR> cursors;
    std::size_t generation = 0;  // counts the clearings of the records
};

// Built at the first call, so it is ready even for code that runs during static initialisation.
UiState& State()
{
    static UiState state;
    return state;
}

}  // namespace

// The reference holds only until the next SelectUi, which destroys the backend it replaces.
UiBackend& Backend()
{
    UiState& state = State();
    if (!state.backend)
        state.backend = MakeHeadlessBackend();
    return *state.backend;
}

void RecordBox(BoxRecord box)
{
    State().boxes.push_back(std::move(box));
}

void RecordBeep(UINT type)
{
    State().beeps.push_back(type);
}

void RecordCursor(HCURSOR cursor)
{
    State().cursors.push_back(cursor);
}

// The result names the record by position, not by pointer, because a later push_back may move the
// vector's elements.
DialogRecordRef RecordDialog(DialogRecord dialog)
{
    UiState& state = State();
    state.dialogs.push_back(std::move(dialog));
    return {state.generation, state.dialogs.size() - 1};
}

void MarkDialogHandled(DialogRecordRef record)
{
    UiState& state = State();
    // The index alone would not do: after a clearing, index 0 of generation 0 could hit the first
    // dialog of generation 1. A stale reference is ignored.
    if (record.generation == state.generation && record.index < state.dialogs.size())
        state.dialogs[record.index].handled = true;
}

// Hands over the oldest handler and removes it, so each serves one dialog; empty when none is
// queued.
std::optional<DialogHandler> TakeDialogHandler()
{
    std::deque<DialogHandler>& handlers = State().handlers;
    if (handlers.empty())
        return std::nullopt;
    DialogHandler handler = std::move(handlers.front());
    handlers.pop_front();
    return handler;
}

std::optional<int> TakeBoxAnswer()
{
    std::deque<int>& answers = State().boxAnswers;
    if (answers.empty())
        return std::nullopt;
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

void ResetUiState()
{
    UiState& state = State();
    state.handlers.clear();
    state.boxAnswers.clear();
    // Also raises the generation, so references from before the reset no longer match. The
    // selected backend and its kind stay.
    ClearUiRecords();
}

}  // namespace win16::detail

namespace win16 {

using namespace detail;

bool SelectUi(UiKind kind, std::string* failure)
{
    UiState& state = State();
    switch (kind) {
    case UiKind::Headless:
        state.backend = MakeHeadlessBackend();
        break;
    case UiKind::Script:
        state.backend = MakeScriptBackend();
        break;
    case UiKind::Tty:
        state.backend = MakeTtyBackend();
        break;
    case UiKind::Gui: {
        std::string why;
        state.backend = MakeGuiBackend(why);
        // The previous backend is already gone by now, so a failure falls back to the headless
        // one, not to the one used before.
        if (!state.backend) {
            state.backend = MakeHeadlessBackend();
            state.kind = UiKind::Headless;
            if (failure != nullptr)
                *failure = why;
            return false;
        }
        break;
    }
    }
    state.kind = kind;
    return true;
}

UiKind CurrentUi()
{
    return State().kind;
}

void QueueDialogHandler(DialogHandler handler)
{
    State().handlers.push_back(std::move(handler));
}

std::size_t PendingDialogHandlers()
{
    return State().handlers.size();
}

// Refers to the live list: later boxes appear in it and ClearUiRecords empties it, so copy what
// must last.
const std::vector<BoxRecord>& ShownBoxes()
{
    return State().boxes;
}

const std::vector<UINT>& Beeps()
{
    return State().beeps;
}

const std::vector<DialogRecord>& ShownDialogs()
{
    return State().dialogs;
}

const std::vector<HCURSOR>& CursorHistory()
{
    return State().cursors;
}

// Leaves the queued handlers and box answers alone; ResetUiState drops those too.
void ClearUiRecords()
{
    UiState& state = State();
    state.boxes.clear();
    state.beeps.clear();
    state.dialogs.clear();
    state.cursors.clear();
    ++state.generation;
}

void QueueBoxAnswer(int answer)
{
    State().boxAnswers.push_back(answer);
}

}  // namespace win16
