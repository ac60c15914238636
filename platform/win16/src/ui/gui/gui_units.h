// The dialog font's base units on the desktop, as Windows computes them:
// the average width of the 52 letters A-Z a-z, rounded as it rounds it, and
// the font's height. The layer converts the templates with them; the
// backend's own small windows (the busy window) are laid out with them too.
#pragma once

#include "ui/view.h"

#include <gtk/gtk.h>

namespace win16::detail::gui {

// The dialog font: "MS Sans Serif" 8 points is the desktop's sans-serif
// font at that size.
inline constexpr char kDialogFont[] = "Sans 8";

// The base units of kDialogFont on the given widget's screen.
view::BaseUnits MeasureBaseUnits(GtkWidget* widget);

// Dialog units as pixels by `units` (MulDiv, as the layer converts).
int PixelsX(const view::BaseUnits& units, int dlu);
int PixelsY(const view::BaseUnits& units, int dlu);

}  // namespace win16::detail::gui
