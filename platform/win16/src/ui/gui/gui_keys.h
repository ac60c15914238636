// The desktop's keys as the dialog manager's: named keys as virtual keys,
// Alt and a letter as the button it marks, typed characters as characters.
#pragma once

#include "ui/view.h"

#include <gtk/gtk.h>

namespace win16::detail::gui {

// Hands the key to the active dialog; false when nothing takes it.
bool DeliverKey(const GdkEventKey& event, const view::DialogView& active);

}  // namespace win16::detail::gui
