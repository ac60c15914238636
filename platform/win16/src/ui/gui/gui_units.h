// Dialog units on the desktop. Windows computes a dialog's base units from
// its font: the average width of the 52 letters A-Z a-z, rounded as it
// rounds it, and the font's height. A horizontal dialog unit is a quarter of
// the average width, a vertical one an eighth of the height, and every
// coordinate is converted on its own, rounded to the nearest pixel.
#pragma once

#include <gtk/gtk.h>

namespace win16::detail::gui {

// The dialog font: "MS Sans Serif" 8 points is the desktop's sans-serif
// font at that size.
inline constexpr char kDialogFont[] = "Sans 8";

struct BaseUnits {
    int width;   // average character width, pixels
    int height;  // character height, pixels

    int X(int dlu) const { return Scale(dlu, width, 4); }
    int Y(int dlu) const { return Scale(dlu, height, 8); }
    // Back from pixels, rounded down.
    int DluX(int pixels) const { return pixels * 4 / width; }
    int DluY(int pixels) const { return pixels * 8 / height; }

private:
    // MulDiv: value * numerator / denominator, rounded half away from zero.
    static int Scale(int value, int numerator, int denominator)
    {
        long long product = static_cast<long long>(value) * numerator;
        long long half = denominator / 2;
        return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
    }
};

// The base units of kDialogFont on the given widget's screen.
BaseUnits MeasureBaseUnits(GtkWidget* widget);

}  // namespace win16::detail::gui
