// Inside a UI plugin: taking the layer's table of inner calls, through which
// the window view (ui/view.h) reaches the layer.
#pragma once

#include "ui/plugin.h"

namespace win16::detail {

// Takes the table; false for a layer of another build.
bool AcceptLayer(int version, const UiLayerCalls* layer);

}  // namespace win16::detail
