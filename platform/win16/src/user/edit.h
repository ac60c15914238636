// The edit control's layout as the view and the DialogDriver read it.
#pragma once

#include "ui/edit_layout.h"
#include "user/windows_state.h"

namespace win16::detail {

EditMetrics MetricsOfEdit(const Window& edit);
std::vector<EditLine> LinesOfEdit(const Window& edit);

}  // namespace win16::detail
