/*
 * Measures the dialog font with Pango and scales dialog units by it, in quarters of the width and
 * eighths of the height.
 */
#include "ui/gui/gui_units.h"

namespace win16::detail::gui {

view::BaseUnits MeasureBaseUnits(GtkWidget* widget)
{
    PangoLayout* layout =
        gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    PangoFontDescription* font = pango_font_description_from_string(kDialogFont);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    // A width of 338 pixels gives 338 / 26 = 13, then (13 + 1) / 2 = 7.
    view::BaseUnits units{(width / 26 + 1) / 2, height};
    if (units.width <= 0 || units.height <= 0)
        units = {6, 13};  // a font that measures nothing: the common 8-point figures
    return units;
}

int PixelsX(const view::BaseUnits& units, int dlu)
{
    // Adding half the divisor rounds: 7 units at width 6 give 44 / 4 = 11.
    return (dlu * units.width + 2) / 4;
}

int PixelsY(const view::BaseUnits& units, int dlu)
{
    return (dlu * units.height + 4) / 8;
}

}  // namespace win16::detail::gui
