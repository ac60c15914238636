// The UI records and queues that ui.h shows, as the rest of the layer fills
// and takes them.
#pragma once

#include "win16/ui.h"

#include <cstddef>
#include <optional>

namespace win16::detail {

void RecordBox(BoxRecord box);
void RecordBeep(UINT type);
void RecordCursor(HCURSOR cursor);

// A dialog's record stays addressable by this reference until the records
// are cleared; marking a cleared record does nothing.
struct DialogRecordRef {
    std::size_t generation;
    std::size_t index;
};
DialogRecordRef RecordDialog(DialogRecord dialog);
void MarkDialogHandled(DialogRecordRef record);

std::optional<DialogHandler> TakeDialogHandler();
std::optional<int> TakeBoxAnswer();

// No records, no queued handlers or answers; the backend stays.
void ResetUiState();

}  // namespace win16::detail
